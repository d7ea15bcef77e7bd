# Shared by the benchmark scripts (sourced): a private work directory that goes on exit, and a
# private nginx serving $work/www on a free loopback port.

work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/www" "$work/tmp"
cleanup() {
    [[ -f $work/nginx.pid ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null
    sleep 0.2
    rm -rf "$work"
}
trap cleanup EXIT

# start_nginx [LOG_FORMAT [DIRECTIVES]]: serves $work/www with keep-alive; sets port and base.
# With a LOG_FORMAT every request is logged to $work/access.log in it, else nothing is logged;
# DIRECTIVES go into the server block.
start_nginx() {
    local access_log="access_log off;"
    if [[ -n ${1:-} ]]; then
        access_log="log_format bench '$1'; access_log $work/access.log bench;"
    fi
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
    $access_log
    client_body_temp_path $work/tmp/body;
    proxy_temp_path $work/tmp/proxy;
    fastcgi_temp_path $work/tmp/fastcgi;
    scgi_temp_path $work/tmp/scgi;
    uwsgi_temp_path $work/tmp/uwsgi;
    keepalive_requests 1000000;
    server { listen 127.0.0.1:$port; root $work/www; ${2:-} }
}
CONF
    nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log"
    for _ in $(seq 50); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break
        sleep 0.1
    done
    base=http://127.0.0.1:$port
}
