# The daemon's interactive service for Windows, openvpnserv.exe, built with mingw-w64 from the sources in
# third_party/ and kept beside the cached openvpn.exe (scripts/lib/real_daemon.sh) in build/real-daemon/.
# Its own stamp: a cached daemon without the service (or with an older one) is completed, never taken as is,
# and the daemon itself is not built again for it.
# shellcheck shell=bash

REAL_SERVICE_EXE="$REAL_DAEMON_DIR/openvpnserv.exe"

real_service_stamp() {
  cat "$ROOT"/third_party/*.tar.xz "$ROOT"/third_party/tap-windows.h "${BASH_SOURCE[0]}" | sha256sum | cut -d' ' -f1
}

# Builds openvpnserv.exe into build/real-daemon/ once, after the daemon. The service needs the daemon's
# configured tree (config.h, the compat library), and configure links against the TLS library, so both are
# built again in a tree of its own; the output goes to a log there, shown only when the build fails.
build_real_service() {
  local stamp
  stamp=$(real_service_stamp)
  if [ -f "$REAL_SERVICE_EXE" ] && [ "$(cat "$REAL_DAEMON_DIR/service-stamp" 2>/dev/null)" = "$stamp" ]; then
    return
  fi
  say "real daemon: building openvpnserv.exe from third_party/ (once)"
  local started=$SECONDS work="$REAL_DAEMON_DIR/service-work" log="$REAL_DAEMON_DIR/service-build.log"
  rm -rf "$work" "$REAL_SERVICE_EXE" "$REAL_DAEMON_DIR/service-stamp"
  mkdir -p "$work/deps/include" "$work/deps/lib" "$work/tap"
  if ! (
    set -e
    cd "$work"
    tar -xJf "$ROOT/third_party/mbedtls-2.28.10.tar.xz"
    tar -xJf "$ROOT/third_party/openvpn-2.6.22.tar.xz"
    cp "$ROOT/third_party/tap-windows.h" tap/
    make -C mbedtls-2.28.10 -j2 lib CC=x86_64-w64-mingw32-gcc AR=x86_64-w64-mingw32-ar WINDOWS=1
    cp -r mbedtls-2.28.10/include/mbedtls deps/include/
    cp mbedtls-2.28.10/library/*.a deps/lib/
    cd openvpn-2.6.22
    autoreconf -fi
    ./configure --host=x86_64-w64-mingw32 --disable-lzo --disable-lz4 --disable-plugins \
      --with-crypto-library=mbedtls MBEDTLS_CFLAGS="-I$work/deps/include" \
      MBEDTLS_LIBS="-L$work/deps/lib -lmbedtls -lmbedx509 -lmbedcrypto -lbcrypt" \
      TAP_CFLAGS="-I$work/tap" LDFLAGS=-static
    make -j2 -C src/compat
    # Debian's mingw-w64 lacks ERROR_CANT_WAIT; CPPFLAGS given here replace configure's.
    make -j2 -C src/openvpnserv CPPFLAGS="-DWIN32_LEAN_AND_MEAN -DNTDDI_VERSION=NTDDI_VISTA \
-D_WIN32_WINNT=_WIN32_WINNT_VISTA -DERROR_CANT_WAIT=554L"
  ) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "real daemon: openvpnserv.exe failed to build, full log in $log" >&2
    return 1
  fi
  cp "$work/openvpn-2.6.22/src/openvpnserv/openvpnserv.exe" "$REAL_SERVICE_EXE"
  x86_64-w64-mingw32-strip "$REAL_SERVICE_EXE"
  rm -rf "$work"
  echo "$stamp" >"$REAL_DAEMON_DIR/service-stamp"
  say "real daemon: openvpnserv.exe built in $((SECONDS - started)) s"
}
