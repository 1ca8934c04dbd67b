// Takes the single-instance lock on the folder given as its argument and
// reports "locked" or "failed: <why>" on its standard output. While it holds
// the lock it waits until its standard input closes, then ends.
#include "core/platform/file_system_exception.h"
#include "core/platform/instance_lock.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_lock_holder <folder>\n");
        return 2;
    }
    try {
        const auto lock = quillory::InstanceLock::acquire(QString::fromLocal8Bit(argv[1]));
        std::printf("locked\n");
        std::fflush(stdout);
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        return 0;
    } catch (const quillory::FileSystemException& failure) {
        std::printf("failed: %s\n", failure.what());
        std::fflush(stdout);
        return 3;
    }
}
