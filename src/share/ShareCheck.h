#pragma once

#include "share/ShareText.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace kyo::share {

// A project folder shared between machines is sound only when the file
// system behind it passes on what the table engine relies on. The check has
// two roles, run on two machines against one folder:
//   the holder takes, one by one, every kind of lock KYO uses and says in a
//   token file which it holds, holding each until the prober has answered;
//   the prober must be refused each of them, and checks what else KYO relies
//   on (flushed writes seen whole, atomic rename, names and letter case, the
//   share's clock, the release of a dead copy's locks).
// Alone on one machine the prober starts the holder as a second process.

// One thing KYO needs of the share, as the prober found it.
struct Guarantee {
    QString id;        // "shared-open", "writes", ... (stable, for tests and scripts)
    bool held = false;
    Text detail;       // what was seen
    // Seen between two processes of one machine only: another machine may
    // still break it.
    bool needsSecondMachine = false;

    QString title() const;  // translated
};

struct ShareReport {
    QString folder;
    QString fileSystem;     // "nfs4", "cifs", "fuse.sshfs", "ext4", ...
    QString mountOptions;
    QString holderHost;
    bool sameMachine = false;  // the holder ran on this machine
    bool ranAlone = false;     // this check started the holder itself
    Text error;                // set when the check could not run to its end
    std::vector<Guarantee> guarantees;

    bool allHeld() const;
    const Guarantee* find(const QString& id) const;
    // What to change on this file system for a guarantee that does not hold
    // (translated); empty for one that holds.
    QString advice(const Guarantee& g) const;
};

// Milliseconds since the epoch; tests put a clock that is off in its place.
using Clock = std::function<qint64()>;
qint64 systemClock();

using Say = std::function<void(const Text& line)>;

struct HolderOptions {
    QString folder;
    // How long the holder waits for a prober to answer its first lock, and
    // for each answer after it.
    int startTimeoutMs = 10 * 60 * 1000;
    int stepTimeoutMs = 60 * 1000;
    Clock clock = systemClock;
    const std::atomic<bool>* cancel = nullptr;
};

// Exit status: 0 when a prober has seen every lock, 1 when none answered in
// time or the check was cancelled, 2 when the folder cannot be used.
int runHolder(const HolderOptions& options, const Say& say);

struct ProberOptions {
    QString folder;
    // The program that runs the holder when no holder is at work: it is
    // started as holderProgram holderArguments --check-share FOLDER --hold.
    QString holderProgram;
    // a holder this check starts gives up soon when this side is gone
    QStringList holderArguments{QStringLiteral("--timeout"), QStringLiteral("60")};
    // How long a flushed write may take to show on this side, and how long
    // the locks of a dead copy may take to go.
    int visibilityBoundMs = 5000;
    int releaseBoundMs = 10000;
    // How long to wait for each step of the holder.
    int stepTimeoutMs = 60 * 1000;
    // How long a token must stay unchanged to count as a dead holder's: long
    // enough for a share whose clients cache a folder's names for seconds.
    int staleAfterMs = 10000;
    Clock clock = systemClock;
    const std::atomic<bool>* cancel = nullptr;
};

ShareReport runProber(const ProberOptions& options, const Say& say);

// The report as the lines the terminal and the window show, in the
// language of the moment.
QStringList reportLines(const ShareReport& report);

} // namespace kyo::share
