// SPDX-License-Identifier: GPL-2.0-or-later

// Stand-ins for quadrino-metafile-renderer that misbehave on purpose, and a probe that reports
// what a contained process is given. The behaviour is fixed when built as a renderer stand-in
// (STAND_IN_BEHAVIOUR; the renderer's own argument is then ignored), otherwise it is the first
// argument. What there is to report goes to standard output, which the tests make a memfd.
#include "pictures/metafile/renderer/RendererProtocol.h"
#include "tests/pictures/StandInOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace renderer = pictures::renderer;

void writeHeader(std::uint32_t magic, std::uint32_t width, std::uint32_t height) {
    const renderer::PictureHeader header{magic, width, height, 0};
    std::string bytes(sizeof header, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!pictures::testing::writeStandInOutput(bytes)) {
        std::exit(1);
    }
}

std::string limitText(int resource) {
    rlimit limit{};
    ::getrlimit(resource, &limit);
    return limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
}

// One "name=value" line per fact, for the test to look up.
int report() {
    std::string text;
    std::size_t variables = 0;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        ++variables;
        if (std::string_view(*variable).starts_with("HOME=")) {
            text += "home=set\n";
        }
    }
    text += "variables=" + std::to_string(variables) + "\n";
    std::string descriptors;
    DIR* folder = ::opendir("/proc/self/fd");
    while (const dirent* entry = folder != nullptr ? ::readdir(folder) : nullptr) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(folder)) {
            descriptors += std::string(entry->d_name) + ",";
        }
    }
    if (folder != nullptr) {
        ::closedir(folder);
    }
    text += "descriptors=" + descriptors + "\n";
    text += "no_new_privs=" + std::to_string(::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0)) + "\n";
    text += "own_group=" + std::to_string(::getpgrp() == ::getpid()) + "\n";
    text += "cpu=" + limitText(RLIMIT_CPU) + "\n";
    text += "address_space=" + limitText(RLIMIT_AS) + "\n";
    text += "file_size=" + limitText(RLIMIT_FSIZE) + "\n";
    text += "core=" + limitText(RLIMIT_CORE) + "\n";
    text += "open_files=" + limitText(RLIMIT_NOFILE) + "\n";
    char input[64] = {};
    const ssize_t got = ::read(0, input, sizeof input - 1);
    text += "input=" + std::string(input, got > 0 ? static_cast<std::size_t>(got) : 0) + "\n";
    return pictures::testing::writeStandInOutput(text) ? 0 : 1;
}

// Leaves a process behind in its group and reports its number.
int leaveAChild() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    return pictures::testing::writeStandInOutput(std::to_string(child)) ? 0 : 1;
}

// Tries to take more memory than the address-space limit allows and says whether it got it.
int allocate(std::size_t megabytes) {
    void* memory = std::malloc(megabytes << 20);
    const char* result = memory != nullptr ? "allocated" : "refused";
    std::free(memory);
    return pictures::testing::writeStandInOutput(result) ? 0 : 1;
}

int behave(std::string_view behaviour, int argc, char** argv) {
    if (behaviour == "report") {
        return report();
    }
    if (behaviour == "leave-a-child") {
        return leaveAChild();
    }
    if (behaviour == "allocate" && argc > 2) {
        return allocate(std::stoul(argv[2]));
    }
    if (behaviour == "abort") {
        std::abort();
    }
    if (behaviour == "sleep") {
        for (;;) {
            ::pause();
        }
    }
    if (behaviour == "spin") {
        volatile unsigned long turns = 0;
        for (;;) {
            turns = turns + 1;
        }
    }
    if (behaviour == "exit-1") {
        return 1;
    }
    if (behaviour == "nothing") {
        return 0; // claims success without drawing
    }
    // Pictures with a damaged header: a wrong mark, and the right mark with another size than
    // the metafile's. The test metafiles are 100 x 50 pixels.
    if (behaviour == "wrong-mark") {
        writeHeader(0x12345678, 100, 50);
        return 0;
    }
    if (behaviour == "wrong-size") {
        writeHeader(renderer::pictureMagic, 50, 100);
        return 0;
    }
    std::fprintf(stderr, "stand-in: unknown behaviour\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
#ifdef STAND_IN_BEHAVIOUR
    return behave(STAND_IN_BEHAVIOUR, argc, argv);
#else
    return behave(argc > 1 ? argv[1] : "", argc, argv);
#endif
}
