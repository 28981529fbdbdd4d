# Makes a build's quillo the user's handler of "quillo://" links while scripts/run runs, the
# freedesktop way: a desktop entry of its own in $XDG_DATA_HOME/applications, made the default for
# the scheme with xdg-mime. The browser then starts "<build>/quillo -- <link>" for the sign-in's
# return, and that start hands the link to the running instance.
#
# Sourced. register_url_handler PROGRAM registers; restore_url_handler puts back the default the
# user had and removes the entry, and may be called again, or without a registration.

url_handler_type=x-scheme-handler/quillo
# What register_url_handler did, for restore_url_handler: the entry it wrote, the mimeapps.list
# it made that entry the default in, and the default it replaced there.
url_handler_entry=
url_handler_list=
url_handler_previous=

# The [Default Applications] value for the scheme in the user's mimeapps.list (what xdg-mime
# default writes), empty when it has none.
url_handler_default() {
    local list=$1
    [ -f "$list" ] || return 0
    key="$url_handler_type=" awk '
        /^\[/ { section = $0; next }
        section == "[Default Applications]" && index($0, ENVIRON["key"]) == 1 {
            print substr($0, length(ENVIRON["key"]) + 1)
            exit
        }' "$list"
}

# Sets that value back, or removes the key when the value is empty; the rest of the file stays.
url_handler_set_default() {
    local list=$1 value=$2 next
    next=$(mktemp "$list.XXXXXX") || return 1
    key="$url_handler_type=" value="$value" awk '
        /^\[/ { section = $0 }
        section == "[Default Applications]" && index($0, ENVIRON["key"]) == 1 {
            if (ENVIRON["value"] != "")
                print ENVIRON["key"] ENVIRON["value"]
            next
        }
        { print }' "$list" >"$next" \
        && chmod --reference="$list" "$next" && mv "$next" "$list" || { rm -f "$next"; return 1; }
}

# PROGRAM as the first word of an Exec key: quoted when it holds a reserved character, then
# escaped as a desktop entry string, "%" doubled.
url_handler_exec_word() {
    local word=$1
    case $word in
    *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]*)
        word=${word//\\/\\\\}
        word=${word//\"/\\\"}
        word=${word//\`/\\\`}
        word=${word//\$/\\\$}
        word="\"$word\""
        ;;
    esac
    word=${word//\\/\\\\}
    printf '%s' "${word//%/%%}"
}

url_handler_refresh() {
    if command -v update-desktop-database >/dev/null; then
        update-desktop-database -q "$1" || true
    fi
}

register_url_handler() {
    local program=$1
    local applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
    url_handler_list=${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list
    case $program in
    /*) ;;
    *) echo "url-handler: $program is not an absolute path" >&2; return 1 ;;
    esac
    if [[ $program == *$'\n'* ]]; then
        echo "url-handler: a desktop entry cannot name $program" >&2
        return 1
    fi
    # One entry per build, so two checkouts never remove each other's.
    local id
    id=quillo-development-$(printf '%s' "$program" | sha256sum | cut -c1-12).desktop

    # The user's default without this entry: a run that could not restore it (killed) left the
    # entry named there.
    local previous item items=()
    previous=$(url_handler_default "$url_handler_list") || return 1
    if [[ ";$previous;" == *";$id;"* ]]; then
        IFS=';' read -ra items <<<"$previous"
        previous=
        for item in "${items[@]}"; do
            [ -z "$item" ] || [ "$item" = "$id" ] || previous+="$item;"
        done
    fi

    mkdir -p "$applications" || return 1
    url_handler_entry=$applications/$id
    url_handler_previous=$previous
    cat >"$url_handler_entry" <<ENTRY || return 1
[Desktop Entry]
Type=Application
Name=Quillo (development build)
Exec=$(url_handler_exec_word "$program") -- %u
MimeType=$url_handler_type;
NoDisplay=true
Terminal=false
ENTRY
    url_handler_refresh "$applications"
    xdg-mime default "$id" "$url_handler_type"
}

restore_url_handler() {
    [ -n "$url_handler_entry" ] || return 0
    local id=${url_handler_entry##*/} applications=${url_handler_entry%/*}
    local current
    current=$(url_handler_default "$url_handler_list")
    # A default the user chose while this ran stays.
    if [ "${current%%;*}" = "$id" ]; then
        url_handler_set_default "$url_handler_list" "$url_handler_previous" || true
    fi
    rm -f "$url_handler_entry"
    url_handler_refresh "$applications"
    url_handler_entry=
}
