# The real OpenVPN daemon for Windows, built with mingw-w64 from the sources in third_party/.
# shellcheck shell=bash

REAL_DAEMON_DIR="$BUILD/real-daemon"
REAL_DAEMON_EXE="$REAL_DAEMON_DIR/openvpn.exe"

# What the real-daemon tier needs besides the tool chain: the daemon's build tools, Debian's openvpn for
# the servers, openssl for the certificates, unshare/ip for the private network.
ensure_real_daemon_packages() {
  local needed=()
  command -v autoreconf >/dev/null || needed+=(autoconf)
  command -v aclocal >/dev/null || needed+=(automake)
  command -v libtoolize >/dev/null || needed+=(libtool)
  command -v pkg-config >/dev/null || needed+=(pkg-config)
  command -v make >/dev/null || needed+=(make)
  command -v x86_64-w64-mingw32-gcc >/dev/null || needed+=(gcc-mingw-w64-x86-64)
  command -v openvpn >/dev/null || [ -x /usr/sbin/openvpn ] || needed+=(openvpn)
  command -v openssl >/dev/null || needed+=(openssl)
  command -v unshare >/dev/null || needed+=(util-linux)
  command -v ip >/dev/null || [ -x /usr/sbin/ip ] || needed+=(iproute2)
  if [ ${#needed[@]} -gt 0 ]; then
    say "installing ${needed[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}"
  fi
}

# A digest of the archives and of this recipe: the cached daemon is rebuilt only when one changes.
real_daemon_stamp() {
  cat "$ROOT"/third_party/*.tar.xz "$ROOT"/third_party/tap-windows.h "${BASH_SOURCE[0]}" | sha256sum | cut -d' ' -f1
}

# Builds openvpn.exe once into build/real-daemon/ (mbed TLS static, no compression, no plug-ins); the
# output of the build goes to a log there, shown only when the build fails.
build_real_daemon() {
  local stamp
  stamp=$(real_daemon_stamp)
  if [ -f "$REAL_DAEMON_EXE" ] && [ "$(cat "$REAL_DAEMON_DIR/stamp" 2>/dev/null)" = "$stamp" ]; then
    return
  fi
  say "real daemon: building openvpn.exe from third_party/ (a few minutes, once)"
  local started=$SECONDS work="$REAL_DAEMON_DIR/work" log="$REAL_DAEMON_DIR/build.log"
  rm -rf "$REAL_DAEMON_DIR"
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
    make -j2 -C src/openvpn
  ) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "real daemon: build failed, full log in $log" >&2
    return 1
  fi
  cp "$work/openvpn-2.6.22/src/openvpn/openvpn.exe" "$REAL_DAEMON_EXE"
  x86_64-w64-mingw32-strip "$REAL_DAEMON_EXE"
  rm -rf "$work"
  echo "$stamp" >"$REAL_DAEMON_DIR/stamp"
  say "real daemon: built in $((SECONDS - started)) s"
}
