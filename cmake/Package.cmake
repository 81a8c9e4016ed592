# cpack -G DEB: a Debian package of what `cmake --install` installs, under
# /usr, with its dependencies computed from the linked libraries and the
# programs stripped. The version is the project's.
set(CPACK_PACKAGE_NAME kyo)
set(CPACK_PACKAGE_VENDOR "The KYO developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "accounting for projects")
set(CPACK_PACKAGE_DESCRIPTION "KYO keeps the books of projects: vouchers booked on up to five account
series at once, currencies with dated rates, periods that are closed and
opened, reports, imports between projects, backups and per-project users. A
project is a folder of dBase tables that several machines may share.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_CONTACT "${KYO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins are loaded, not linked: the window and the
# window-less reports (offscreen) need them
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KYO_MAINTAINER}")
# the package's files, owned by root whoever builds it
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
