#pragma once

#include <cstddef>
#include <string>

// Whether a ustar archive has been unpacked whole into a folder: every member lies below the
// folder, each folder as a folder and each file as a regular file holding the member's bytes
// (other kinds of member need only exist). False, with the first member that is missing or
// differs in mismatch, when not; an archive that cannot be read counts as not unpacked.
bool IsArchiveUnpackedInto(const unsigned char* archive, size_t size, const std::string& folder,
                           std::string& mismatch);
