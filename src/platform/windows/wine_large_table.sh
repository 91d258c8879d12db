# A table of 300,000 routes as ROUTES.TXT in the current folder, large enough
# that a break sent after the first lines comes before its end. Sourced by the
# Wine tests.
large() {
  for ((i = 0; i < 300000; i++)); do
    printf '*> %d.%d.%d.0/24       192.0.2.1                0             0 64500 i\r\n' \
      $((10 + i / 65536)) $((i / 256 % 256)) $((i % 256))
  done >ROUTES.TXT
}
