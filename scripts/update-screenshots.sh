#!/usr/bin/env bash
# Copies the window tests' screenshots the metainfo shows into
# packaging/screenshots/ (run ./test first; the names are the tests' own).
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A shots=(
  [main-window]=TFrmAll-menu-Report
  [voucher-entry]=TFrmVou-after-save
  [accounts]=TFrmAcc_series1
  [report-preview]=Preview-Summary
)
for name in "${!shots[@]}"; do
  cp "build/screenshots/${shots[$name]}.png" "packaging/screenshots/$name.png"
done
