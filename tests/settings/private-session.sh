# Sourced by the wrappers of the tests that reach a session bus: a
# throwaway home, no desktop of the caller's, and in $bus_config a bus
# configuration that starts no service on demand (so that only what a test
# puts on the bus answers). Removes its folder ($scratch) on exit.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
      KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

bus_config=$scratch/session.conf
sed 's#<standard_session_servicedirs */>##' /usr/share/dbus-1/session.conf >"$bus_config"
