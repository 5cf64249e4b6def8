/*
 * Forks a child that runs prepare and then execvp, while the parent waits and turns the way the
 * child ended into one number.
 */
#include "ChildCommand.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int RunChildCommand(const char* strProgram, char** argv, const std::function<bool()>& prepare)
{
    // Built before the fork: the child of a threaded process should not allocate.
    const std::string strExecError = std::string(strProgram) + ": exec";
    const pid_t child = fork();
    if (child == 0) {
        if (prepare && !prepare())
            _exit(127);
        execvp(argv[0], argv);
        perror(strExecError.c_str());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) {
        perror((std::string(strProgram) + ": child").c_str());
        return 2;
    }
    // An exit with code 3 gives 3, and a child ended by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
