/*
 * Returns an empty string, so every path built on it starts at the file system's root.
 */
#include "install_root.h"

std::string InstallRoot()
{
    return {};
}
