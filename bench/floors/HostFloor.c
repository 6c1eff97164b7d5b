/* The floor of a cold request through a host: a process that starts another process (the extension's
   floor, StoreReaderFloor.c, given as its argument) on a pipe, sends it the request line, reads its whole
   reply, prints it and waits for it to end. What a widget host does at least, in two processes. */
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    static const char request[] =
        "{\"id\": 1, \"request\": \"timeline\", \"kind\": \"com.brolt.nesk.widget.now\"}\n";
    static char reply[1 << 20];
    int in[2], out[2];
    signal(SIGPIPE, SIG_IGN);
    if (argc != 2 || pipe(in) != 0 || pipe(out) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* arguments[] = {argv[1], NULL};
    pid_t child;
    if (posix_spawn(&child, argv[1], &actions, NULL, arguments, environ) != 0) return 1;
    close(in[0]);
    close(out[1]);
    /* The request is far smaller than a pipe holds; the extension may end without reading it. */
    (void)!write(in[1], request, sizeof request - 1);
    close(in[1]);
    size_t length = 0;
    ssize_t n;
    while (length < sizeof reply && (n = read(out[0], reply + length, sizeof reply - length)) > 0) length += (size_t)n;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || length == 0) return 1;
    return write(1, reply, length) == (ssize_t)length ? 0 : 1;
}
