#!/usr/bin/env bash
# A local statistics page behind basic authentication, served by nginx on
# 127.0.0.1 only. Used by the demo and by the desktop and benchmark runs.
#
#   statistics-server.sh start DIR PORT LOGIN PASSWORD [PAGE]
#       DIR is created if needed and holds config, logs and the page;
#       PAGE (optional) is copied to /logs/traffic.html, else a page with
#       twelve months up to the current one is generated.
#   statistics-server.sh stop DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

start() {
  local dir=$1 port=$2 login=$3 password=$4 page=${5:-}
  mkdir -p "$dir/www/logs" "$dir/tmp"
  dir=$(cd "$dir" && pwd)
  # nginx workers may run as another user: everything they read must be readable.
  chmod 755 "$dir" "$dir/www" "$dir/www/logs"
  if [ -n "$page" ]; then
    cp "$page" "$dir/www/logs/traffic.html"
  else
    bash "$here/demo/make-page.sh" > "$dir/www/logs/traffic.html"
  fi
  chmod 644 "$dir/www/logs/traffic.html"
  htpasswd -bc "$dir/htpasswd" "$login" "$password" 2>/dev/null
  chmod 644 "$dir/htpasswd"
  local user_line=""
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat > "$dir/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
http {
  access_log $dir/access.log;
  client_body_temp_path $dir/tmp;
  proxy_temp_path $dir/tmp;
  fastcgi_temp_path $dir/tmp;
  uwsgi_temp_path $dir/tmp;
  scgi_temp_path $dir/tmp;
  types { text/html html htm; }
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
    charset iso-8859-1;
    location /logs/ {
      auth_basic "Statistik";
      auth_basic_user_file $dir/htpasswd;
    }
  }
}
CONF
  /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log"
  for _ in $(seq 50); do
    [ -s "$dir/nginx.pid" ] && break
    sleep 0.1
  done
  cat "$dir/nginx.pid"
}

stop() {
  local dir=$1
  if [ -s "$dir/nginx.pid" ]; then
    kill "$(cat "$dir/nginx.pid")" 2>/dev/null || true
  fi
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  *) echo "usage: $0 start DIR PORT LOGIN PASSWORD [PAGE] | stop DIR" >&2; exit 2 ;;
esac
