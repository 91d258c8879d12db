# A table of 300,000 routes (or as many as asked) as ROUTES.TXT in the current
# folder, large enough that a break sent after the first lines comes before
# its end. Sourced by the Wine tests.
large() {
  awk -v routes="${1:-300000}" 'BEGIN {
    for (i = 0; i < routes; i++)
      printf "*> %d.%d.%d.0/24       192.0.2.1                0             0 64500 i\r\n",
        10 + int(i / 65536), int(i / 256) % 256, i % 256
  }' >ROUTES.TXT
}
