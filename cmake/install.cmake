# What `cmake --install` puts where, and the Debian package `make package` makes of it (CPack).
# The executable goes to bin/, its read-only files to share/veltara/ with the marker that tells the
# program it is installed (src/base/program_folder.cpp finds them from bin/ by the relative path
# compiled in), and the desktop entry, icons and AppStream metainfo to their freedesktop places.
include(GNUInstallDirs)

set(VELTARA_APP_ID "ru.veltara.Veltara" CACHE STRING "Desktop and AppStream identifier")
set(VELTARA_MAINTAINER "Veltara <support@veltara.ru>" CACHE STRING "Package maintainer")
string(REGEX REPLACE "^.*<(.*)>$" "\\1" VELTARA_MAINTAINER_EMAIL "${VELTARA_MAINTAINER}")
set(VELTARA_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/veltara")

file(RELATIVE_PATH share_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/veltara")
set_property(SOURCE src/base/program_folder.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS VELTARA_SHARE_FROM_BIN="${share_from_bin}")

set_property(SOURCE src/app/entry.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS VELTARA_APP_ID="${VELTARA_APP_ID}")

# The release history is written, not made from the version: a new version needs its own entry in
# the changelog and in the metainfo, or the package would give it the last release's text and date.
file(STRINGS resources/linux/changelog newest_entry LIMIT_COUNT 1)
string(REGEX MATCH "^veltara \\(([^)]*)\\)" newest_entry "${newest_entry}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The newest entry of resources/linux/changelog is for version "
                        "\"${CMAKE_MATCH_1}\": add one for ${PROJECT_VERSION} above it")
endif()
file(READ resources/linux/veltara.metainfo.xml metainfo)
string(FIND "${metainfo}" "<release version=\"${PROJECT_VERSION}\"" release_at)
if(release_at EQUAL -1)
    message(FATAL_ERROR "resources/linux/veltara.metainfo.xml has no <release> for version "
                        "${PROJECT_VERSION}: add one (with its date) to <releases>")
endif()

set(linux_dir "${CMAKE_CURRENT_BINARY_DIR}/linux")
configure_file(resources/linux/veltara.desktop "${linux_dir}/${VELTARA_APP_ID}.desktop" @ONLY)
configure_file(resources/linux/veltara.metainfo.xml "${linux_dir}/${VELTARA_APP_ID}.metainfo.xml" @ONLY)
configure_file(resources/linux/copyright "${linux_dir}/copyright" @ONLY)
configure_file(resources/linux/changelog "${linux_dir}/changelog" @ONLY)
configure_file(resources/linux/veltara.1 "${linux_dir}/veltara.1" @ONLY)
# Debian wants the changelog and manual page compressed to the full, without a time stamp in the
# gzip header.
foreach(name changelog veltara.1)
    add_custom_command(OUTPUT "${linux_dir}/${name}.gz"
        COMMAND gzip -9nc "${linux_dir}/${name}" > "${linux_dir}/${name}.gz"
        DEPENDS "${linux_dir}/${name}" VERBATIM)
endforeach()
add_custom_target(package_files ALL DEPENDS "${linux_dir}/changelog.gz" "${linux_dir}/veltara.1.gz")

install(TARGETS veltara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY sql/ DESTINATION ${VELTARA_SHARE_DIR}/sql)
install(FILES data/seed.json DESTINATION ${VELTARA_SHARE_DIR}/data)
install(FILES resources/linux/installed DESTINATION ${VELTARA_SHARE_DIR})
install(FILES "${linux_dir}/${VELTARA_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${linux_dir}/${VELTARA_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icons/hicolor/scalable/apps/veltara.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VELTARA_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256 512)
    install(FILES resources/icons/hicolor/${size}x${size}/apps/veltara.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${VELTARA_APP_ID}.png)
endforeach()
install(FILES "${linux_dir}/copyright" "${linux_dir}/changelog.gz"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltara)
install(FILES "${linux_dir}/veltara.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltara)
set(CPACK_PACKAGE_VENDOR Veltara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELTARA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X11/Wayland platform plugins; the ODBC
# driver of Qt SQL only for SQL Server. SQLite and libpq are linked, so shlibdeps names them. Qt's
# Russian texts (qtbase_ru.qm) keep the standard dialogs Russian whatever the system's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-odbc, fonts-dejavu-core")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reference catalogue of GOST standards for corrugated boxes")
# CPack writes the summary as the synopsis and these lines, indented, below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop catalogue of GOST standards for corrugated cardboard boxes, with a
Russian user interface: search the standards, read a standard's PDF, browse
its box sizes and the flat FEFCO 0201 blank of a box, import box sizes from
Excel workbooks, and hand the chosen box to other programs (picker mode,
external tools, a local JSON API on port 8092).")
include(CPack)
