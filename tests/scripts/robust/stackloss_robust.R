# Reference values of stackloss_robust.vka: R's stackloss data (21 days of
# a plant oxidising ammonia; stack loss on air flow, water temperature and
# acid concentration).
library(quantreg)
y <- stackloss$stack.loss; X <- cbind(as.matrix(stackloss[, 1:3]), 1)
n <- length(y); K <- 4

# Regression with independent Student-t errors, 5 degrees of freedom, by
# maximum likelihood (scale and coefficients); covariance
# sigma^2 (nu + 3)/(nu + 1) (X'X)^-1.
nu <- 5
nll <- function(p) { s <- exp(p[5]); -sum(dt((y - X %*% p[1:4]) / s, nu, log = TRUE) - log(s)) }
o <- optim(c(coef(lm(y ~ 0 + X)), log(2)), nll, method = "BFGS", control = list(reltol = 1e-14, maxit = 1000))
o <- optim(o$par, nll, method = "Nelder-Mead", control = list(reltol = 1e-15, maxit = 20000))
o <- optim(o$par, nll, method = "BFGS", control = list(reltol = 1e-15, maxit = 1000))
s2 <- exp(2 * o$par[5])
cat("t(5): coefficients", format(o$par[1:4], digits = 7), "LLF", format(-o$value, digits = 7),
    "sigma2", format(s2, digits = 7), "se",
    format(sqrt(diag(solve(crossprod(X))) * s2 * (nu + 3) / (nu + 1)), digits = 7), "\n")
# t(5): coefficients 0.8475487 0.8164770 -0.1204129 -40.4884648 LLF -51.63439 sigma2 4.776169
#       se 0.1049279 0.2863452 0.1216063 9.2558085

# Multivariate t errors (UNCORREL): least squares, sigma^2 = SSE / n, the
# log density of the n-variate t at the residuals, covariance
# sigma^2 nu/(nu - 2) (X'X)^-1.
e <- resid(lm(y ~ 0 + X)); sse <- sum(e^2); s2m <- sse / n
llf <- lgamma((n + nu) / 2) + nu / 2 * log(nu * s2m) - n / 2 * log(pi) - lgamma(nu / 2) -
  (n + nu) / 2 * log(nu * s2m + sse)
cat("multivariate t(5): LLF", format(llf, digits = 7), "sigma2", format(s2m, digits = 7), "se",
    format(sqrt(diag(solve(crossprod(X))) * s2m * nu / (nu - 2)), digits = 7), "\n")
# multivariate t(5): LLF -53.13888 sigma2 8.515712 se 0.1566450 0.4274798 0.1815439 13.8178358

# Quantiles .3, .5, .7 combined with weights 1/3: coefficients the weighted
# sum; c = sum w_i w_k (min(t_i, t_k) - t_i t_k) / (f_i f_k), f the
# difference quotient of each fit's sorted residuals with d = 2.
d0 <- floor((n - K - 1) / 6)
taus <- seq(.3, .7, by = .2); w <- rep(1 / 3, 3)
B <- NULL; f <- NULL
for (tau in taus) {
  fit <- rq(stack.loss ~ ., tau = tau, data = stackloss)
  r <- sort(round(resid(fit), 9)); j <- floor(n * tau)
  d <- if (d0 < j) d0 else floor(j / 2); if (d == 0) d <- 1
  f <- c(f, 2 * d / (n * (r[j + d] - r[j - d])))
  B <- cbind(B, coef(fit)[c(2:4, 1)])
}
b <- B %*% w
W8 <- (outer(taus, taus, pmin) - outer(taus, taus)) / outer(f, f)
c <- sum(outer(w, w) * W8)
cat("range: coefficients", format(b, digits = 7), "c", format(c, digits = 7), "se",
    format(sqrt(diag(solve(crossprod(X))) * c), digits = 7), "\n")
# range: coefficients 0.8199756 0.7835964 -0.0529696 -43.9255230 c 0.8286488
#        se 0.03785009 0.10329184 0.04386640 3.33880007

# The Tukey trimean scheme (.25, .5, .75 with weights .25 .5 .25) at a
# bandwidth of 3 observations, and the median fit's sparsity with the
# Hall-Sheather bandwidth (zero residuals left out, n - K of them counted)
# and with the Bofinger bandwidth.
XtXi <- solve(crossprod(X))
sparsity <- function(r, j, d, nn) { r <- sort(r); lo <- max(j - d, 1); hi <- min(j + d, length(r)); (hi - lo) / (nn * (r[hi] - r[lo])) }
taus <- c(.25000001, .5, .75000001); w <- c(.25, .5, .25)
B <- NULL; f <- NULL
for (tau in taus) {
  fit <- rq(stack.loss ~ ., tau = tau, data = stackloss)
  r <- round(resid(fit), 9); j <- floor(n * tau)
  f <- c(f, sparsity(r, j, 3, n)); B <- cbind(B, coef(fit)[c(2:4, 1)])
}
c <- sum(outer(w, w) * (outer(taus, taus, pmin) - outer(taus, taus)) / outer(f, f))
cat("tukey: coefficients", format(B %*% w, digits = 7), "c", format(c, digits = 7), "se", format(sqrt(diag(XtXi) * c), digits = 7), "\n")
r <- round(resid(rq(stack.loss ~ ., tau = .5, data = stackloss)), 9)
phi <- dnorm(0)
nn <- n - K; rz <- r[r != 0]; j <- floor(nn * .5)
h <- floor(nn^(-1/3) * qnorm(.975)^(2/3) * (1.5 * phi^2)^(1/3) * nn); d <- if (h < j) h else floor(j / 2)
fh <- sparsity(rz, j, d, nn); c <- 1 / (2 * fh)^2
cat("hall-sheather, zero residuals left out: h", h, "c", format(c, digits = 7), "se", format(sqrt(diag(XtXi) * c), digits = 7), "\n")
j <- floor(n * .5); h <- floor(n^(-.2) * (4.5 * phi^4)^.2 * n); d <- if (h < j) h else floor(j / 2)
fb <- sparsity(r, j, d, n); c <- 1 / (2 * fb)^2
cat("bofinger: h", h, "c", format(c, digits = 7), "se", format(sqrt(diag(XtXi) * c), digits = 7), "\n")
# tukey: coefficients 0.75861444 0.78264618 -0.03043478 -42.39234133 c 1.761802
#        se 0.05518998 0.15061193 0.06396249 4.86837197
# hall-sheather, zero residuals left out: h 6 c 10.23227 se 0.1330049 0.3629667 0.1541462 11.7325171
# bofinger: h 7 c 5.013705 se 0.09310243 0.25407397 0.10790117 8.21267341
