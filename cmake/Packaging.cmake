# The Debian package: `cpack --config <build>/CPackConfig.cmake` (scripts/tovren.sh package).
# It holds exactly what `cmake --install` lays out, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovren-browser)
set(CPACK_PACKAGE_VENDOR Tovren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TOVREN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "privacy-first web browser")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovren Browser strips tracking parameters from every address it opens,\n"
    "refuses pages from known tracker hosts and counts what it blocked. It\n"
    "has its own search across several public services, a ghost view that\n"
    "shows a page's text without running its scripts, name resolution over\n"
    "DNS-over-HTTPS, unpacked Chrome extensions, secrets kept in locked\n"
    "memory, and an emergency wipe of the browsing session.\n"
    "\n"
    "Its interface is a web application carried inside the executable and\n"
    "shown with WebKitGTK.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/node_modules/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TOVREN_PROJECT_URL}/")
# Depends from the executable's shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default-browser registration asks xdg-mime, and the interface draws many of its icons
# with the colour emoji font; without them the browser still runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-color-emoji")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
