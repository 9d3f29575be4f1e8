y <- c(5.1,5.8,6.0,7.2,6.9,7.5,8.8,8.1,9.0,9.9,9.4,10.8,11.2,10.9,12.5,12.1,13.4)
hp <- function(y, lambda) { n <- length(y); D <- diff(diag(n), differences=2)
  solve(diag(n) + lambda * crossprod(D), y) }
print(hp(y, 100), digits=6); print(hp(y, 1600), digits=7)
# Index numbers, two goods, base period 1
p <- cbind(c(1.0,1.2,1.5,1.4), c(2.0,2.1,2.0,2.5)); q <- cbind(c(10,9,8,9), c(5,6,7,6))
V <- rowSums(p*q); las <- (p %*% q[1,]) / V[1]; paa <- V / (q %*% p[1,]); fis <- sqrt(las*paa)
s <- p*q/V; g <- c(0, cumsum(rowSums(0.5*(s[-1,]+s[-4,])*diff(log(p))))); div <- exp(g)
print(cbind(div, paa, las, fis, V/div, V/paa, V/las, V/fis), digits=6)
# Centred 4-term moving average (weights .5,1,1,1,.5)/4 of the first 12 values
y12 <- y[1:12]; print(stats::filter(y12, c(.5,1,1,1,.5)/4), digits=6)
print(stats::filter(y12, rep(1/3,3), sides=1), digits=6)
