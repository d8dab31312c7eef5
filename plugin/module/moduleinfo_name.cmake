# Empties the module's own "Name" in a module-info file written by the SDK's
# module-info tool, which fills in the module's file name there.
# Usage: cmake -DMODULE_INFO=<moduleinfo.json> -P moduleinfo_name.cmake
file(READ "${MODULE_INFO}" text)
string(REGEX REPLACE "^{\n  \"Name\": \"[^\"]*\"," "{\n  \"Name\": \"\"," named "${text}")
if(NOT named MATCHES "^{\n  \"Name\": \"\",")
    message(FATAL_ERROR "No module name at the top of ${MODULE_INFO}")
endif()
file(WRITE "${MODULE_INFO}" "${named}")
