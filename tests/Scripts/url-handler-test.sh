#!/usr/bin/env bash
# The "quillo://" handler scripts/run registers, in a configuration of the test's own: the link a
# browser opens starts the build's quillo with it, also through a path that needs quoting, and
# the user's default is back afterwards. Then with the real program: the start the link causes
# hands it to the running instance and ends.
#
#   url-handler-test.sh URL_HANDLER_SH QUILLO
set -uo pipefail
library=$1
quillo=$2
source "$library"

root=$(mktemp -d "${TMPDIR:-/tmp}/quillo-url-handler.XXXXXX")
running=
cleanup() {
    [ -z "$running" ] || kill -KILL "$running" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root/home XDG_DATA_HOME=$root/home/data XDG_CONFIG_HOME=$root/home/config
# No handler installed on the machine takes part.
export XDG_DATA_DIRS=$root/system
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_DATA_DIRS"
list=$XDG_CONFIG_HOME/mimeapps.list
link='quillo://auth/callback?code=c0de&state=s1%2B$HOME x'

# Every wait is for its condition; the limit only stops one that hangs, and is as long as the
# other tests' own, for a machine of two cores busy with other work.
hang_limit=180
# Runs the command every tenth of a second until it succeeds; fails after the limit.
wait_until() {
    local start=$SECONDS
    until "$@"; do
        ((SECONDS - start < hang_limit)) || return 1
        sleep 0.1
    done
}

failures=0
fail() {
    echo "FAIL [$case]: $*" >&2
    failures=$((failures + 1))
}
expect_equal() {
    [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}
handler() {
    xdg-mime query default x-scheme-handler/quillo
}

# A program that writes down how it was started.
fake_program() {
    mkdir -p "$1"
    cat >"$1/quillo" <<'PROGRAM'
#!/bin/sh
printf '%s\n' "$@" >"$0.arguments"
PROGRAM
    chmod +x "$1/quillo"
    printf '%s' "$1/quillo"
}

# Opens the link with the command after PROGRAM and checks PROGRAM got "--" and the link as it was.
expect_started_with_link() {
    local program=$1
    shift
    rm -f "$program.arguments"
    if ! timeout "$hang_limit" "$@" "$link" >/dev/null 2>&1; then
        fail "$* did not open the link"
        return
    fi
    wait_until test -s "$program.arguments"
    expect_equal "$(cat "$program.arguments" 2>/dev/null)" "--"$'\n'"$link" "$1's start"
}

# A user's own defaults, one of them for the scheme.
user_defaults='[Default Applications]
x-scheme-handler/quillo=other.desktop;second.desktop;
text/plain=editor.desktop
'

# name | program folder | mimeapps.list before (none, user, or stale: a killed run's) |
# default chosen during the run (- for none) | the default afterwards
cases=(
    "a previous default comes back|bin|user|-|other.desktop"
    "no previous default, a folder with a space and a quote|build dir's|none|-|"
    "a killed run's entry is not taken for the user's|bin|stale|-|"
    "a default chosen meanwhile stays|bin|none|chosen.desktop|chosen.desktop"
)
for row in "${cases[@]}"; do
    IFS='|' read -r case folder before chosen after <<<"$row"
    rm -f "$list" "$XDG_DATA_HOME"/applications/*
    for entry in other second chosen; do
        printf '[Desktop Entry]\nType=Application\nName=%s\nExec=/bin/true %%u\n' "$entry" \
            >"$XDG_DATA_HOME/applications/$entry.desktop"
    done
    program=$(fake_program "$root/$folder")
    id=quillo-development-$(printf '%s' "$program" | sha256sum | cut -c1-12).desktop
    case $before in
    user) printf '%s' "$user_defaults" >"$list" ;;
    stale) printf '[Default Applications]\nx-scheme-handler/quillo=%s\n' "$id" >"$list" ;;
    esac

    register_url_handler "$program" || fail "registration failed"
    expect_equal "$(handler)" "$id" "the default during the run"
    desktop-file-validate "$url_handler_entry" || fail "the entry is not valid"
    expect_started_with_link "$program" gio open
    [[ $program == *[[:space:]\']* ]] || expect_started_with_link "$program" xdg-open
    [ "$chosen" = - ] || xdg-mime default "$chosen" x-scheme-handler/quillo

    restore_url_handler
    restore_url_handler
    expect_equal "$(handler)" "$after" "the default afterwards"
    [ ! -e "$XDG_DATA_HOME/applications/$id" ] || fail "the entry is still there"
    if [ "$before" = user ]; then
        expect_equal "$(cat "$list")" "${user_defaults%$'\n'}" "mimeapps.list afterwards"
    fi
done

case="the running program gets the link"
export QUILLO_DISABLE_GLOBAL_HOTKEYS=1
"$quillo" >"$root/quillo.log" 2>&1 &
running=$!
wait_until test -S "$XDG_RUNTIME_DIR/quillo-instance" || fail "the program did not start listening"
register_url_handler "$quillo" || fail "registration failed"
# The later start ends once the running instance has taken the link; were there none, it would
# stay as the instance and the opener would not return.
timeout "$hang_limit" xdg-open "$link" || fail "the later start did not hand the link over"
kill -0 "$running" 2>/dev/null || fail "the running instance ended"
restore_url_handler
kill -TERM "$running"
wait "$running" || fail "the running instance did not quit cleanly: $(cat "$root/quillo.log")"
running=

[ "$failures" -eq 0 ] || exit 1
echo "url-handler-test: all passed"
