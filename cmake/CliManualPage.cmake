# SPDX-License-Identifier: GPL-3.0-or-later
# Writes orvellin-cli's manual page while building (cmake -P, from
# Packaging.cmake): TEMPLATE with PROJECT_VERSION, and the synopsis and the
# COMMANDS section's entries that TOOL (orvellin-cli-manual) prints from the
# command table, into OUTPUT.
foreach(part synopsis commands)
    execute_process(COMMAND ${TOOL} ${part}
        OUTPUT_VARIABLE text
        COMMAND_ERROR_IS_FATAL ANY)
    # The placeholder's own line ends the part.
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(TOUPPER ${part} name)
    set(ORVELLIN_CLI_${name} "${text}")
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
