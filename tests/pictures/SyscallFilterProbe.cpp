// SPDX-License-Identifier: GPL-2.0-or-later

// Installs the renderer's system call filter, then tries what it should refuse and what it must
// still allow, writing "name=errno" lines (0 for success) to standard output. With the argument
// "abort" it aborts instead, to show that a filtered process can still end itself by a signal.
// The other argument is a folder it may try to create things in.
#include "pictures/metafile/renderer/SyscallFilter.h"
#include "tests/pictures/StandInOutput.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string outcome(const char* name, bool succeeded) {
    return std::string(name) + "=" + std::to_string(succeeded ? 0 : errno) + "\n";
}

int closing(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !pictures::restrictSystemCalls()) {
        return 2;
    }
    const std::string arg = argv[1];
    if (arg == "abort") {
        std::abort();
    }
    const std::string folder = argv[1];
    std::string text;
    text += outcome("read", closing(::open("/proc/self/status", O_RDONLY | O_CLOEXEC)) >= 0);
    text += outcome("create", closing(::open((folder + "/created").c_str(),
                                             O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) >= 0);
    text += outcome("read_write",
                    closing(::open((folder + "/existing").c_str(), O_RDWR | O_CLOEXEC)) >= 0);
    text += outcome("mkdir", ::mkdir((folder + "/folder").c_str(), 0700) == 0);
    text += outcome("unlink", ::unlink((folder + "/existing").c_str()) == 0);
    text += outcome("inet_socket", closing(::socket(AF_INET, SOCK_STREAM, 0)) >= 0);
    text += outcome("unix_socket", closing(::socket(AF_UNIX, SOCK_STREAM, 0)) >= 0);
    char* const noArguments[] = {const_cast<char*>("/bin/true"), nullptr};
    char* const noEnvironment[] = {nullptr};
    text += outcome("exec", ::execve("/bin/true", noArguments, noEnvironment) == 0);
    text += outcome("signal_parent", ::kill(::getppid(), 0) == 0);
    text += outcome("new_session", ::setsid() != -1);
    text += outcome("signal_self", ::kill(::getpid(), 0) == 0);
    return pictures::testing::writeStandInOutput(text) ? 0 : 1;
}
