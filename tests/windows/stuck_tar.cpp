// A tar program that never ends, for the check that the installer stops a batch file that does
// not end: called as "tar -xf ARCHIVE -C FOLDER", it leaves a file half written in the folder,
// holds it open and waits for ever. Built for the tests, never shipped.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 5)
    {
        if (std::FILE* file = std::fopen((std::string(argv[4]) + "\\partial").c_str(), "wb"))
        {
            std::fputs("half", file);
            std::fflush(file);
        }
    }
    for (;;)
        Sleep(INFINITE);
}
