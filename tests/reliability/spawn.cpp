// fork and exec, with the child's standard descriptors set up first.
#include "reliability/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace novra {

int spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
          Stream in, Stream out, Stream err) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int wanted[3] = {in.fd, out.fd, err.fd};

  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls from here to exec. An ignored SIGPIPE would be
  // inherited through exec and hide a program that forgets to ignore it itself.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  // Move the parent's descriptors above 2 first, so that putting one in place cannot close
  // another that is still to be placed.
  int moved[3];
  for (int i = 0; i < 3; ++i) moved[i] = wanted[i] >= 0 ? fcntl(wanted[i], F_DUPFD, 10) : wanted[i];
  for (int i = 0; i < 3; ++i) {
    if (moved[i] >= 0) {
      dup2(moved[i], i);
    } else if (moved[i] == Stream::kClosed) {
      close(i);
    }
  }
  if (close_range(3, ~0U, 0) != 0) {
    rlimit limit{};
    const int top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                        ? static_cast<int>(limit.rlim_cur)
                        : 65536;
    for (int fd = 3; fd < top; ++fd) close(fd);
  }
  execv(binary.c_str(), argv.data());
  _exit(127);
}

int wait_for(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

}  // namespace novra
