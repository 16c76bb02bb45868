#pragma once
// Running part of a test as an unprivileged user. Root writes through read-only permissions, so
// a test of what a user may not write runs its body as "nobody" when the tests run as root: in a
// forked child that drops its groups and ids (as setpriv does), sending a text back through a
// pipe for the parent to check. Run as any other user, the body runs in the test itself.

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmark::test {

struct TUnprivilegedUser {
    uid_t User;
    gid_t Group;
};

// The user the body runs as: "nobody" when the tests run as root, nullopt when they do not
// (the body then runs as the current user, already unprivileged). Raises when root and no
// "nobody" exists; callers skip then, saying why.
inline std::optional<TUnprivilegedUser> UnprivilegedUser()
{
    if (geteuid() != 0) {
        return std::nullopt;
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("the tests run as root and there is no user 'nobody' to drop to");
    }
    return TUnprivilegedUser{nobody->pw_uid, nobody->pw_gid};
}

// Whether the body can run unprivileged here; when not, aReason says why.
inline bool CanRunUnprivileged(std::string& aReason)
{
    try {
        UnprivilegedUser();
        return true;
    } catch (const std::exception& error) {
        aReason = error.what();
        return false;
    }
}

// Gives aPath and everything below it to the unprivileged user, so that the body may work in it.
inline void GiveToUnprivilegedUser(const std::filesystem::path& aPath)
{
    const std::optional<TUnprivilegedUser> user = UnprivilegedUser();
    if (!user) {
        return;
    }
    if (lchown(aPath.c_str(), user->User, user->Group) != 0) {
        throw std::system_error(errno, std::generic_category(), "lchown " + aPath.string());
    }
    if (std::filesystem::is_directory(std::filesystem::symlink_status(aPath))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(aPath)) {
            if (lchown(entry.path().c_str(), user->User, user->Group) != 0) {
                throw std::system_error(errno, std::generic_category(), "lchown " + entry.path().string());
            }
        }
    }
}

// Runs aBody as the unprivileged user and gives back what it returned (or "exception: ..." when
// it raised).
inline std::string RunUnprivileged(const std::function<std::string()>& aBody)
{
    const auto guarded = [&aBody]() -> std::string {
        try {
            return aBody();
        } catch (const std::exception& error) {
            return std::string("exception: ") + error.what();
        }
    };
    const std::optional<TUnprivilegedUser> user = UnprivilegedUser();
    if (!user) {
        return guarded();
    }
    int channel[2];
    if (pipe(channel) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (child == 0) {
        close(channel[0]);
        if (setgroups(0, nullptr) != 0 || setresgid(user->Group, user->Group, user->Group) != 0 ||
            setresuid(user->User, user->User, user->User) != 0) {
            _exit(126);
        }
        const std::string result = guarded();
        std::size_t sent = 0;
        while (sent < result.size()) {
            const ssize_t count = write(channel[1], result.data() + sent, result.size() - sent);
            if (count <= 0) {
                _exit(125);
            }
            sent += static_cast<std::size_t>(count);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(channel[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) {
            result.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the unprivileged child failed with status " + std::to_string(status);
    }
    return result;
}

} // namespace quillmark::test
