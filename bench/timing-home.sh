# shellcheck shell=bash
# Sourced by bench/lookup-timing, bench/host-timing and bench/compare: the
# temporary home that their whole-process timings run in, and the desktops
# and type databases they set up there. Nothing here reads or writes the
# user's own home: every path below is inside $home.

# The Debian package of each tool the timings run.
declare -A timing_packages=(
	[hyperfine]=hyperfine [gio]=libglib2.0-bin [xdg-mime]=xdg-utils [xdg-open]=xdg-utils
	[update-desktop-database]=desktop-file-utils
)

timing_have() {
	command -v "$1" >/dev/null
}

# timing_require SCRIPT TOOL...: exits 1, naming what to install, unless
# every tool is there.
timing_require() {
	local script=$1 tool missing=() packages=()
	shift
	for tool; do
		timing_have "$tool" && continue
		missing+=("$tool")
		packages+=("${timing_packages[$tool]:-$tool}")
	done
	((${#missing[@]} == 0)) && return
	echo "$script: needs ${missing[*]}: run scripts/setup --bench (or apt-get install ${packages[*]})" >&2
	exit 1
}

# Makes $home, removed when the script exits, and points HOME and every
# XDG folder into it; the locale is fixed, and nothing of the session (its
# desktop's name, its bus, a browser variable, a volume table) leaks in.
timing_home() {
	home=$(mktemp -d "${TMPDIR:-/tmp}/lw-timing-XXXXXX")
	trap 'rm -rf "$home"' EXIT
	export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
		XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime \
		XDG_DATA_DIRS=$home/system-data XDG_CONFIG_DIRS=$home/system-config LC_ALL=C.UTF-8
	unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION DBUS_SESSION_BUS_ADDRESS \
		BROWSER LW_VOLUMES
	mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
		"$XDG_DATA_DIRS/applications" "$XDG_CONFIG_DIRS"
	mkdir -m 0700 "$XDG_RUNTIME_DIR"
	# LOOKUP_TYPES=DIR: the type database starts as a copy of DIR's, a
	# larger one (bench_scale keeps build/bench/fixtures/types-100000).
	if [[ -n "${LOOKUP_TYPES:-}" ]]; then
		cp -r "$LOOKUP_TYPES/." "$XDG_DATA_HOME/"
	fi
}

# timing_entry FOLDER ID NAME EXEC MIMETYPES: writes the desktop entry ID.
timing_entry() {
	cat >"$1/$2.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=$3
Exec=$4
MimeType=$5
EOF
}

# timing_default SCHEME ID: mimeapps.list makes entry ID the desktop's
# default for SCHEME, and names nothing else.
timing_default() {
	printf '[Default Applications]\nx-scheme-handler/%s=%s.desktop\n' "$1" "$2" \
		>"$XDG_CONFIG_HOME/mimeapps.list"
}

# timing_lookup_desktop LW EXEC: what a lookup reads: http's type with a
# preferred application, one desktop entry (running EXEC), which lw's
# choice makes the user's default for http in mimeapps.list.
timing_lookup_desktop() {
	"$1" types install application/x-vnd.Be.URL.http
	timing_entry "$XDG_DATA_HOME/applications" lookup-browser "Lookup Browser" "$2" \
		"x-scheme-handler/http;"
	"$1" types set-preferred application/x-vnd.Be.URL.http application/x-vnd.desktop.lookup-browser
}

# timing_host_desktop LW: a desktop of 500 entries, each declaring two or
# three of twenty schemes (a third of them http), their mime caches
# rebuilt so that gio sees them, org.example.app3 the default for http,
# and a type database that lw host sync has brought up to date with them.
timing_host_desktop() {
	local applications=$XDG_DATA_DIRS/applications i extra
	local schemes=(http https mailto irc ircs magnet tg sip xmpp news nntp feed gemini gopher ssh
		sftp smb webcal tel zoommtg)
	for ((i = 0; i < 500; i++)); do
		extra=$( ((i % 3 == 0)) && echo "x-scheme-handler/http;" || true)
		timing_entry "$applications" "org.example.app$i" "Application $i" "/bin/true %u" \
			"text/html;x-scheme-handler/${schemes[i % 20]};x-scheme-handler/${schemes[(i * 7 + 3) % 20]};$extra"
	done
	timing_default http org.example.app3
	update-desktop-database "$applications" "$XDG_DATA_HOME/applications"
	"$1" host sync >/dev/null
}

# timing_open_handler: $handler, the program that opens a link for every
# opener timed (a desktop entry's Exec runs it): it notes the link in
# $home/handled and writes it into the FIFO $fifo, which the timed command
# reads, so that it ends once the handler has run. The calling script keeps
# the FIFO open (descriptor 3), so the handler's write never waits for a
# reader and stays until it is read.
timing_open_handler() {
	handler=$home/handler
	fifo=$home/handler.fifo
	cat >"$handler" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$home/handled"
printf '%s\n' "\$1" >"$fifo"
EOF
	chmod +x "$handler"
	mkfifo "$fifo"
	exec 3<>"$fifo"
}

# timing_opener COMMAND URL: the bash command timed for an opener: it
# starts the opener with URL in the background, waits for the handler's
# line and then for the opener's exit.
timing_opener() {
	echo "$1 $2 & read -t 10 -r line <>$fifo && wait \$!"
}

# timing_expect_handled COMMAND URL: runs an opener's timed command once;
# false unless it succeeded and the handler ran once, with URL.
timing_expect_handled() {
	rm -f "$home/handled"
	timeout 20 bash -c "$(timing_opener "$1" "$2")" || return 1
	sleep 0.2	# a second run of the handler shows by now
	[[ $(cat "$home/handled") == "$2" ]]
}

# Waits past the two seconds in which the desktop's stamps (its folders',
# and the user's association files') count as unsettled, so that lw only
# checks them, as on a desktop that changed a while ago.
timing_settle() {
	sleep 3
}

# timing_hyperfine OPTION...: hyperfine with HYPERFINE_OPTIONS (default
# given by the script in $timing_default_options) before the options given.
timing_hyperfine() {
	local options
	read -r -a options <<<"${HYPERFINE_OPTIONS:-$timing_default_options}"
	hyperfine "${options[@]}" "$@"
}
