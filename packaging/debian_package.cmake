# The Debian package: the install layout above under /usr, its library dependencies found by
# dpkg-shlibdeps. `cpack` in a build tree writes it; scripts/package builds and packs.

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME ${QUARLO_EXECUTABLE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quarlo)
set(CPACK_PACKAGE_CONTACT ${QUARLO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline clipboard manager for the X11 desktop")
# Debian's extended description: lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quarlo Clipboard lives in the tray and keeps what you copy (text, links,"
    "images and file selections) in one local database. A global hotkey opens a"
    "panel to search the history and copy any item back. It also offers"
    "favorites, tags, smart collections, a stack of items pasted one after"
    "another, PIN-protected notes and an image editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUARLO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its image format plugins at run time; dpkg-shlibdeps cannot see them. The fonts
# show the Chinese, Japanese, Korean and Hindi interfaces, which DejaVu does not cover.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-translations-l10n, fonts-wqy-microhei, fonts-lohit-deva")

include(CPack)
