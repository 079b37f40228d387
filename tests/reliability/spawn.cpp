// fork and exec, with the child's standard descriptors set up first.
#include "reliability/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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

namespace {

std::string read_all(int fd) {
  std::string bytes;
  char chunk[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
  return bytes;
}

}  // namespace

BoundedRun run_bounded(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, int seconds) {
  BoundedRun run;
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  const int pid = spawn(binary, args, cwd, {in}, {fileno(out)}, {fileno(err)});
  int status = 0;
  for (int waited_ms = 0; pid > 0; waited_ms += 10) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (waited_ms >= seconds * 1000) {
      kill(pid, SIGKILL);
      (void)wait_for(pid);
      run.timed_out = true;
      break;
    }
    usleep(10000);
  }
  if (pid > 0 && !run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = read_all(fileno(out));
  run.err = read_all(fileno(err));
  fclose(out);
  fclose(err);
  close(in);
  return run;
}

}  // namespace novra
