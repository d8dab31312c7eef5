// A stand-in for the system's tar program on a Wine prefix, which has none: it
// knows just the installer's call, "tar -xf ARCHIVE -C FOLDER", and plain ustar
// archives of folders and regular files. Built for the tests, never shipped.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Size of every ustar header and of every unit of member data.
constexpr size_t kBlock = 512;

// The full path, joined from the prefix and name fields, the type flag and the data size in bytes.
struct Header
{
    std::string name;
    char type = 0;
    uint64_t size = 0;
};

// A field that fills its whole length has no terminating NUL, so strnlen stops at the field's end.
std::string Field(const char* block, size_t offset, size_t length)
{
    const char* start = block + offset;
    return std::string(start, strnlen(start, length));
}

// Leading spaces and NULs are skipped, and the first space or NUL after a digit ends the number.
// Any other character fails, and so does a field with no digits: "0000012 \0" gives 10.
bool ParseOctal(const char* block, size_t offset, size_t length, uint64_t& value)
{
    value = 0;
    bool digits = false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = block[offset + i];
        if (c >= '0' && c <= '7')
        {
            value = value * 8 + static_cast<uint64_t>(c - '0');
            digits = true;
        }
        else if (c == ' ' || c == '\0')
        {
            if (digits)
                break;
        }
        else
            return false;
    }
    return digits;
}

// The header sum counts its own 8-byte checksum field at 148 as spaces and adds all 512 bytes as
// unsigned values before comparing with the stored octal.
bool ChecksumMatches(const char* block)
{
    uint64_t stored = 0;
    if (!ParseOctal(block, 148, 8, stored))
        return false;
    uint64_t sum = 0;
    for (size_t i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
    return sum == stored;
}

bool ReadHeader(const char* block, Header& header, std::string& error)
{
    // The magic at 257 marks a ustar header; a wrong checksum is refused as well.
    if (std::memcmp(block + 257, "ustar", 5) != 0 || !ChecksumMatches(block))
    {
        error = "not a ustar header";
        return false;
    }
    // A nonempty 155-byte prefix at 345 goes before the 100-byte name, joined by "/".
    const std::string prefix = Field(block, 345, 155);
    const std::string name = Field(block, 0, 100);
    header.name = prefix.empty() ? name : prefix + "/" + name;
    header.type = block[156];
    // The size field is 12 bytes at 124.
    if (!ParseOctal(block, 124, 12, header.size))
    {
        error = "bad size field";
        return false;
    }
    return true;
}

// The member's place below the folder; empty when the name would leave it.
fs::path MemberPath(const fs::path& folder, const std::string& name)
{
    // Normalizing folds "a/../b" into "b", but a leading ".." survives it, so "../x" is refused by
    // the loop below.
    fs::path relative = fs::path(name).lexically_normal();
    if (relative.is_absolute() || relative.has_root_name())
        return {};
    for (const fs::path& part : relative)
    {
        if (part == "..")
            return {};
    }
    // A name such as "./" normalizes to ".", which is the folder itself.
    return relative == "." ? folder : folder / relative;
}

bool IsZeroBlock(const char* block)
{
    for (size_t i = 0; i < kBlock; ++i)
    {
        if (block[i] != 0)
            return false;
    }
    return true;
}

bool Extract(const fs::path& archivePath, const fs::path& folder, std::string& error)
{
    std::ifstream archive(archivePath, std::ios::binary);
    if (!archive)
    {
        error = "cannot open " + archivePath.string();
        return false;
    }
    std::vector<char> block(kBlock);
    while (archive.read(block.data(), kBlock))
    {
        // The first zero block ends the archive; the second zero block is not read.
        if (IsZeroBlock(block.data()))
            return true;
        Header header;
        if (!ReadHeader(block.data(), header, error))
            return false;
        const fs::path target = MemberPath(folder, header.name);
        if (target.empty())
        {
            error = "member outside the folder: " + header.name;
            return false;
        }
        std::error_code code;
        // Type '5' is a folder, made with any missing parents, and it carries no data.
        if (header.type == '5')
        {
            fs::create_directories(target, code);
            if (code)
            {
                error = "cannot make " + target.string() + ": " + code.message();
                return false;
            }
            continue;
        }
        // Only '0' and the old NUL type are regular files; links and every other type are refused.
        if (header.type != '0' && header.type != '\0')
        {
            error = "member of an unknown kind: " + header.name;
            return false;
        }
        // The error code is not checked here; a missing parent shows up when the file fails to
        // open.
        fs::create_directories(target.parent_path(), code);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            error = "cannot write " + target.string();
            return false;
        }
        // Data fills whole blocks and only the remaining bytes are written: a 700-byte file reads
        // two blocks and writes 512 bytes, then 188.
        for (uint64_t left = header.size; left > 0;)
        {
            if (!archive.read(block.data(), kBlock))
            {
                error = "archive ends inside " + header.name;
                return false;
            }
            const size_t count = left < kBlock ? static_cast<size_t>(left) : kBlock;
            out.write(block.data(), static_cast<std::streamsize>(count));
            left -= count;
        }
        if (!out)
        {
            error = "cannot write " + target.string();
            return false;
        }
    }
    // A read came up short before a zero block appeared.
    error = "archive ends without its end blocks";
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly "-xf ARCHIVE -C FOLDER"; any other order or option is refused.
    if (argc != 5 || std::string_view(argv[1]) != "-xf" || std::string_view(argv[3]) != "-C")
    {
        std::cerr << "usage: tar -xf ARCHIVE -C FOLDER\n";
        // Status 2 for a wrong call, 1 for a failed extraction.
        return 2;
    }
    std::string error;
    if (!Extract(argv[2], argv[4], error))
    {
        std::cerr << "tar: " << error << "\n";
        return 1;
    }
    return 0;
}
