# Reference values of precip_density.vka: kernel density estimates at the
# data points of R's precip (mean annual rainfall of 70 US cities). The
# bandwidth is h times the standard deviation with divisor n; by default
# h = (4 / (3 n))^(1/5). R's density() takes the kernel's standard deviation
# as its bw: h sd for the normal kernel, h sd / sqrt(5) for Epanechnikov's.
# density() bins the data, so its values are given beside the exact sums.
x <- as.numeric(precip); n <- length(x)
sdn <- sqrt(mean((x - mean(x))^2))
h <- (4 / (3 * n))^(1/5)
for (k in list(list("gaussian", h * sdn), list("epanechnikov", .5 * sdn / sqrt(5)))) {
  d <- density(x, bw = k[[2]], kernel = k[[1]], n = 2^15, from = min(x) - 1, to = max(x) + 1)
  cat(k[[1]], "bw", format(k[[2]], digits = 10), "\n")
  cat(" density():", format(approx(d$x, d$y, xout = x[1:10])$y, digits = 6), "\n")
}
e1 <- sapply(x, function(x0) mean(dnorm((x0 - x) / (h * sdn)))) / (h * sdn)
cat(" exact gaussian:", format(e1[1:10], digits = 7), "\n")
b <- .5 * sdn
e2 <- sapply(x, function(x0) mean(pmax(0, .75 * (1 - ((x0 - x) / b)^2)))) / b
cat(" exact epan:", format(e2, digits = 5), "\n")
# gaussian bw 6.162756249
#  density(): 0.00235641 0.01001914 0.00756618 0.01913309 0.01143141 0.01162924 0.01176774 0.01118457 0.02776074 0.03084163
# epanechnikov bw 3.042929241
#  density(): 0.00157466 0.00778903 0.00748994 0.01690862 0.01350851 0.01318040 0.00929090 0.01415778 0.03167025 0.03750599
#  exact gaussian: 0.002356352 0.010018912 0.007566083 0.019132769 0.011431296 0.011629071 0.011767480 0.011184466 0.027760438 0.030841350
#  exact epan: 0.0015747 0.0077888 0.0074899 0.016908 0.013508 0.01318 0.0092907 0.014158 0.03167 0.037506 ...
