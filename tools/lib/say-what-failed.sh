# Sourced by the scripts in tools/: a command that fails and stops the script leaves one
# line saying which script, where and what, so a failed run never ends silently.
# (set -E carries the trap into functions and subshells.)
set -Eeuo pipefail
# The status is taken first: the command substitution below would reset $?.
trap 'failed_with=$?; echo "$(basename "$0"): failed at line $LINENO (exit $failed_with): $BASH_COMMAND" >&2' ERR
