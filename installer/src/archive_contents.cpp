/*
 * Checks whether a ustar archive held in memory has been unpacked into a folder. ReadMembers walks
 * the 512-byte headers and records each member's name, type, size and a pointer to its data inside
 * the archive. IsArchiveUnpackedInto then joins each name to the folder and asks IsInPlace whether
 * the matching entry is there. Regular files are compared byte for byte through FileHolds, and the
 * first member that fails stops the check.
 */
#include "archive_contents.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const size_t kBlockSize = 512;

struct Member
{
    std::string name;
    char type;
    // Points into the caller's archive, so it is valid only while the archive is.
    const unsigned char* data;
    size_t size;
};

std::string Field(const unsigned char* header, size_t offset, size_t length)
{
    const char* text = reinterpret_cast<const char*>(header + offset);
    // strnlen stops at the field's width, so a field with no NUL yields at most length characters.
    return std::string(text, strnlen(text, length));
}

// Leading blanks are skipped, a blank after the digits ends the number, and any other non-octal
// character fails; " 1750 " gives 1000, while an empty or all-blank field fails.
bool ParseOctal(const std::string& text, size_t& value)
{
    value = 0;
    bool digits = false;
    for (const char c : text)
    {
        if (c == ' ' && !digits)
            continue;
        if (c == ' ')
            break;
        if (c < '0' || c > '7')
            return false;
        value = value * 8 + static_cast<size_t>(c - '0');
        digits = true;
    }
    return digits;
}

bool ReadMembers(const unsigned char* archive, size_t size, std::vector<Member>& members)
{
    // Only an all-zero header block ends the walk with success; running out of blocks first
    // returns false.
    static const unsigned char zeroBlock[kBlockSize] = {};
    size_t at = 0;
    while (at + kBlockSize <= size)
    {
        const unsigned char* header = archive + at;
        if (std::memcmp(header, zeroBlock, kBlockSize) == 0)
            return true;
        Member member;
        member.name = Field(header, 0, 100);
        const std::string prefix = Field(header, 345, 155);
        // The prefix is joined with "/" only when the magic field reads "ustar".
        if (Field(header, 257, 5) == "ustar" && !prefix.empty())
            member.name = prefix + "/" + member.name;
        member.type = static_cast<char>(header[156]);
        if (!ParseOctal(Field(header, 124, 12), member.size))
            return false;
        at += kBlockSize;
        // Only types '0' and NUL carry data here; every other type gets size 0, so no data blocks
        // are skipped for it.
        const bool hasData = member.type == '0' || member.type == '\0';
        if (!hasData)
            member.size = 0;
        // Here at is at most size, so the subtraction cannot wrap; a member claiming more bytes
        // than remain fails the read.
        if (member.size > size - at)
            return false;
        member.data = archive + at;
        // Rounds up to whole blocks: a size of 1000 advances 1024 bytes, a size of 0 advances
        // none.
        at += (member.size + kBlockSize - 1) / kBlockSize * kBlockSize;
        members.push_back(member);
    }
    return false;
}

bool FileHolds(const fs::path& path, const unsigned char* data, size_t size)
{
    std::error_code error;
    // A link does not count as a file, and the size must match before any bytes are read.
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || fs::file_size(path, error) != size)
        return false;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> content(size);
    const bool read = std::fread(content.data(), 1, size, file) == size;
    std::fclose(file);
    // An empty file matches without a comparison.
    return read && (size == 0 || std::memcmp(content.data(), data, size) == 0);
}

bool IsInPlace(const Member& member, const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    switch (member.type)
    {
    case '5':
        return fs::is_directory(status);
    case '0':
    case '\0':
        return FileHolds(path, member.data, member.size);
    default:
        return fs::exists(status);
    }
}
} // namespace

bool IsArchiveUnpackedInto(const unsigned char* archive, size_t size, const std::string& folder,
                           std::string& mismatch)
{
    std::vector<Member> members;
    if (!ReadMembers(archive, size, members))
    {
        mismatch = "the archive itself";
        return false;
    }
    for (const Member& member : members)
    {
        // relative_path drops any root, so a member named "/a/b" is looked up as folder/a/b.
        if (!IsInPlace(member, fs::path(folder) / fs::path(member.name).relative_path()))
        {
            mismatch = member.name;
            return false;
        }
    }
    return true;
}
