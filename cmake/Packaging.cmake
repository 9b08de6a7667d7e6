# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages, built by CPack (scripts/package.sh): orvellin, the
# programs, and python3-orvellin, the Python module (the component "python"
# of src/python/). The files beside the executables, the icons and the
# module (their install rules live with their targets), and each package's
# description. Dependencies come from dpkg-shlibdeps; binaries and the
# module are stripped in the packages.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(orvellin_maintainer "Orvellin developers <orvellin@users.noreply.invalid>")
set(orvellin_docdir ${CMAKE_INSTALL_DATADIR}/doc/orvellin)
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_binary ${PROJECT_BINARY_DIR}/packaging)

set(python_docdir ${CMAKE_INSTALL_DATADIR}/doc/python3-orvellin)
install(FILES ${packaging_source}/orvellin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_source}/copyright DESTINATION ${orvellin_docdir})
install(FILES ${packaging_source}/copyright DESTINATION ${python_docdir} COMPONENT python)

# The changelog and the manual pages go in compressed with gzip -9n (no name
# or time stamp, so the same text gives the same bytes). A native package's
# changelog is changelog.gz.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(compressed_files)
configure_file(${packaging_source}/changelog ${packaging_binary}/changelog COPYONLY)
foreach(page orvellin.1 orvellin-evm-sim.1)
    configure_file(${packaging_source}/${page}.in ${packaging_binary}/${page} @ONLY)
endforeach()
# orvellin-cli's synopsis and commands come from its command table, printed
# by orvellin-cli-manual while building.
add_custom_command(OUTPUT ${packaging_binary}/orvellin-cli.1
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:orvellin-cli-manual>
        -DTEMPLATE=${packaging_source}/orvellin-cli.1.in
        -DOUTPUT=${packaging_binary}/orvellin-cli.1 -DPROJECT_VERSION=${PROJECT_VERSION}
        -P ${PROJECT_SOURCE_DIR}/cmake/CliManualPage.cmake
    DEPENDS orvellin-cli-manual ${packaging_source}/orvellin-cli.1.in
        ${PROJECT_SOURCE_DIR}/cmake/CliManualPage.cmake
    COMMENT "Writing orvellin-cli's manual page from its command table"
    VERBATIM)
foreach(file changelog orvellin.1 orvellin-cli.1 orvellin-evm-sim.1)
    set(input ${packaging_binary}/${file})
    set(plain ${packaging_binary}/gz/${file})
    add_custom_command(OUTPUT ${plain}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${input} ${plain}
        COMMAND ${GZIP_EXECUTABLE} -9nf ${plain}
        DEPENDS ${input}
        COMMENT "Compressing ${file}"
        VERBATIM)
    list(APPEND compressed_files ${plain}.gz)
endforeach()
add_custom_target(orvellin_compressed_docs ALL DEPENDS ${compressed_files})
install(FILES ${packaging_binary}/gz/changelog.gz DESTINATION ${orvellin_docdir})
install(FILES ${packaging_binary}/gz/changelog.gz DESTINATION ${python_docdir} COMPONENT python)
install(FILES ${packaging_binary}/gz/orvellin.1.gz ${packaging_binary}/gz/orvellin-cli.1.gz
    ${packaging_binary}/gz/orvellin-evm-sim.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvellin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvellin developers")
set(CPACK_PACKAGE_CONTACT ${orvellin_maintainer})
# Each package's description starts with its own summary line (CPack
# prepends CPACK_PACKAGE_DESCRIPTION_SUMMARY to every package's unless it is
# left at its default, so it is).
string(CONCAT CPACK_DEBIAN_ORVELLIN_DESCRIPTION
    "set up, read and record the 24-bit ADC on its evaluation module\n"
    "Orvellin finds the evaluation module (EVM) of a 24-bit delta-sigma ADC on a\n"
    "serial port, sets and reads the converter's registers, runs its\n"
    "calibrations and power commands, collects up to 65535 conversion results,\n"
    "charts them with minimum, maximum and average, saves them as text and raw\n"
    "files, and saves and loads register profiles.\n"
    "\n"
    "orvellin-cli does the same from a shell, without a display, and writes\n"
    "self-describing captures; its figures come out as text or JSON.\n"
    "\n"
    "A simulated EVM, orvellin-evm-sim, serves a pseudo-terminal, so the tool\n"
    "can be tried without the board.")
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python 3 module for the 24-bit ADC's evaluation module\n"
    "The module orvellin does from Python what orvellin-cli does from a shell,\n"
    "on the same code: it finds the evaluation module (EVM) of a 24-bit\n"
    "delta-sigma ADC on a serial port, sets and reads the converter's\n"
    "registers, runs its calibrations, collects blocks of results as numpy\n"
    "arrays of codes and volts with their noise and tone figures, measures the\n"
    "noise over gains and data rates, and reads and writes the tool's\n"
    "captures. It loads no Qt.\n"
    "\n"
    "orvellin.open(simulate=True) gives a simulated EVM in memory, so the\n"
    "module can be tried without the board.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${orvellin_maintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The module in a package of its own, as Debian packages Python modules: the
# programs need no Python, and the module's tie to the one Python version
# its extension was built for (src/python/) binds it alone. Every install
# rule without a component is the programs'.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ORVELLIN_PACKAGE_NAME orvellin)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvellin)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SOURCE orvellin)
get_property(python_depends GLOBAL PROPERTY orvellin_python_depends)
# The module returns numpy arrays. orvellin-evm-sim, for a pseudo-terminal,
# and orvellin-cli are the other package's.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}, python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS orvellin)

include(CPack)
