// SPDX-License-Identifier: GPL-2.0-or-later

#include "pictures/metafile/renderer/SyscallFilter.h"

#include "system/Sanitizers.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <seccomp.h>
#include <unistd.h>

namespace pictures {

namespace {

struct FilterRelease {
    void operator()(void* filter) const { seccomp_release(filter); }
};

using Filter = std::unique_ptr<void, FilterRelease>;

bool refuse(const Filter& filter, int call, int error) {
    return seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(static_cast<unsigned>(error)), call, 0) ==
           0;
}

// Refuses opening with any of the writing flags; flagsArgument is where the call keeps them.
bool refuseWritingOpens(const Filter& filter, int call, unsigned flagsArgument) {
    for (const scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC}) {
        const scmp_arg_cmp hasFlag{flagsArgument, SCMP_CMP_MASKED_EQ, flag, flag};
        if (seccomp_rule_add_exact_array(filter.get(), SCMP_ACT_ERRNO(EACCES), call, 1, &hasFlag) !=
            0) {
            return false;
        }
    }
    return true;
}

// Signals only to itself: abort() raises SIGABRT with tgkill on its own process.
bool refuseSignalsToOthers(const Filter& filter) {
    const auto self = static_cast<scmp_datum_t>(::getpid());
    const scmp_arg_cmp other{0, SCMP_CMP_NE, self, 0};
    return seccomp_rule_add_exact_array(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(kill), 1,
                                        &other) == 0 &&
           seccomp_rule_add_exact_array(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(tgkill), 1,
                                        &other) == 0;
}

} // namespace

bool restrictSystemCalls() {
    const Filter filter(seccomp_init(SCMP_ACT_ALLOW));
    if (!filter || seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1) != 0) {
        return false;
    }
    const int refused[] = {
        SCMP_SYS(execve),
        SCMP_SYS(execveat),
        SCMP_SYS(socket),
        SCMP_SYS(socketpair),
        SCMP_SYS(connect),
        SCMP_SYS(bind),
        SCMP_SYS(listen),
        SCMP_SYS(accept),
        SCMP_SYS(accept4),
        SCMP_SYS(creat),
        SCMP_SYS(truncate),
        SCMP_SYS(unlink),
        SCMP_SYS(unlinkat),
        SCMP_SYS(rename),
        SCMP_SYS(renameat),
        SCMP_SYS(renameat2),
        SCMP_SYS(mkdir),
        SCMP_SYS(mkdirat),
        SCMP_SYS(rmdir),
        SCMP_SYS(link),
        SCMP_SYS(linkat),
        SCMP_SYS(symlink),
        SCMP_SYS(symlinkat),
        SCMP_SYS(chmod),
        SCMP_SYS(fchmodat),
        SCMP_SYS(chown),
        SCMP_SYS(lchown),
        SCMP_SYS(fchownat),
        SCMP_SYS(mknod),
        SCMP_SYS(mknodat),
        SCMP_SYS(process_vm_readv),
        SCMP_SYS(process_vm_writev),
        // Leaving its process group would let a process outlive the renderer's end.
        SCMP_SYS(setsid),
        SCMP_SYS(setpgid),
    };
    for (const int call : refused) {
        if (!refuse(filter, call, EPERM)) {
            return false;
        }
    }
    // openat2 keeps its flags in memory that a filter cannot look at; glibc's own opens use
    // openat, so it is simply not there.
    if (!refuse(filter, SCMP_SYS(openat2), ENOSYS) ||
        !refuseWritingOpens(filter, SCMP_SYS(open), 1) ||
        !refuseWritingOpens(filter, SCMP_SYS(openat), 2)) {
        return false;
    }
    // LeakSanitizer stops the process at exit with a tracer of its own, a separate process that
    // attaches with ptrace and is signalled; sanitizer builds leave both possible.
    if (!sys::builtWithAddressSanitizer &&
        (!refuse(filter, SCMP_SYS(ptrace), EPERM) || !refuseSignalsToOthers(filter))) {
        return false;
    }
    return seccomp_load(filter.get()) == 0;
}

} // namespace pictures
