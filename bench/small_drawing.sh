# shellcheck shell=bash
# The small drawing of the mizaro-batch cases (source this file): small_drawing writes it to
# standard output, a HEADER with its extents and limits and an ENTITIES section of 40 lines,
# CR LF line ends.
small_drawing() {
  printf '  0\r\nSECTION\r\n  2\r\nHEADER\r\n'
  # shellcheck disable=SC2016 # $EXTMIN and the others are the header's variable names
  printf '  9\r\n$EXTMIN\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n  9\r\n$EXTMAX\r\n 10\r\n420.0\r\n 20\r\n297.0\r\n'
  # shellcheck disable=SC2016 # $LIMMIN and $LIMMAX are the header's variable names
  printf '  9\r\n$LIMMIN\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n  9\r\n$LIMMAX\r\n 10\r\n420.0\r\n 20\r\n297.0\r\n'
  printf '  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n'
  local i
  for i in $(seq 1 40); do
    printf '  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n%d.0\r\n 20\r\n0.0\r\n 11\r\n420.0\r\n 21\r\n%d.0\r\n' \
      "$i" "$((i * 7))"
  done
  printf '  0\r\nENDSEC\r\n  0\r\nEOF\r\n'
}
