# Reference quartiles and medians for order_statistics_test.cpp:
#   Rscript tests/unit/files/order_statistics_reference.R
cases <- list(
  a = c(1, 2, 3, 4),
  b = c(1, 2, 3, 4, 5),
  c = c(7.5, 3.25, 9, 1, 4.75, 6, 2.5),
  d = c(12, 5, 8, 3, 9, 15, 1, 6, 10, 4, 7),
  e = c(2, 9),
  f = c(4),
  g = c(3.1, -2.7, 8.4, 0.5, 5.5, 1.2, 9.9, -4.4, 6.6, 2.2, 7.7, 0.0)
)
for (n in names(cases)) {
  x <- cases[[n]]
  q <- quantile(x, c(0.25, 0.5, 0.75), type = 6)
  cat(n, sprintf("%.17g", q), "\n")
}
