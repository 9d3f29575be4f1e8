# VOSKET GLOBAL STYLES HEADER - START
set style line 80 lt 1 lc rgb "#404040"
set style line 81 lt 0 lc rgb "#808080" # dash
set linetype  1 lc rgb "dark-violet"
set linetype  2 lc rgb "#009e73"
set linetype  3 lc rgb "#56b4e9"
set linetype  4 lc rgb "#e69f00"
set linetype  5 lc rgb "#f0e442"
set linetype  6 lc rgb "#0072b2"
set linetype  7 lc rgb "#e51e10"
set linetype  8 lc rgb "black"
set linetype  9 lc rgb "gray50"
set linetype cycle 9
# VOSKET GLOBAL STYLES HEADER - END
set grid back ls 81
set border 3 front ls 80
set border 3 back ls 80
set xtics nomirror
set ytics nomirror
set key
set xlabel "YEAR"
set ylabel "GNP"
set style data lines
plot "W00.vkd" using 1: 2 lw 2 title "GNP"
quit
