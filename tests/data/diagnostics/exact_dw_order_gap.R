# Exact distribution of the Durbin-Watson statistic of order k with a gap,
# after a first-order transformation with rho, and of a weighted fit, for
# Y on X1 X2 and a constant of diag30.txt. The weights of the quadratic form
# are the eigenvalues of M A M (M the residual maker, A = D'D with D the
# included differences); Imhof's formula is integrated with integrate().
# Run once in this folder: Rscript exact_dw_order_gap.R
dd <- read.table("diag30.txt", col.names = c("Y", "X1", "X2"))
imhof <- function(lam, d) {  # P(sum lam z^2 / sum z^2 <= d)
  l <- lam - d
  f <- function(u) sapply(u, function(u) { th <- 0.5 * sum(atan(l * u)); rh <- prod((1 + l^2 * u^2)^0.25)
    if (u == 0) 0.5 * sum(l) else sin(th) / (u * rh) })
  0.5 - integrate(f, 0, Inf, subdivisions = 10000, rel.tol = 1e-10)$value / pi
}
# Differences r(j) - r(j - order), j = order+1..n, leaving out the later
# observations gap+1..gap+order.
diffs <- function(n, order, gap) {
  js <- (order + 1):n; js <- js[js <= gap | js > gap + order]
  D <- matrix(0, length(js), n)
  for (i in seq_along(js)) { D[i, js[i]] <- 1; D[i, js[i] - order] <- -1 }
  D
}
case <- function(label, X, y, order = 1, gap = 0, alpha = 0) {
  n <- nrow(X); k <- ncol(X)
  M <- diag(n) - X %*% solve(crossprod(X), t(X)); D <- diffs(n, order, gap)
  lam <- sort(Re(eigen(M %*% crossprod(D) %*% M, symmetric = TRUE)$values), decreasing = TRUE)[1:(n - k)]
  lam[lam < 1e-12] <- 0
  e <- drop(M %*% y); dw <- sum((D %*% e)^2) / sum(e^2)
  cat(sprintf("%s: v %d dw %.10f  P(DW<=dw) %.8f  P(DW>=dw) %.8f  lambda[1] %.8f lambda[%d] %.8f\n",
              label, nrow(D), dw, imhof(lam, dw), 1 - imhof(lam, dw), lam[1], n - k, lam[n - k]))
  if (alpha > 0) cat(sprintf("  lower critical value at %g: %.6f\n", alpha,
      uniroot(function(d) imhof(lam, d) - alpha, c(min(lam), 4), tol = 1e-10)$root))
  if (alpha < 0) cat(sprintf("  upper critical value at %g: %.6f\n", -alpha,
      uniroot(function(d) 1 - imhof(lam, d) + alpha, c(min(lam), 4), tol = 1e-10)$root))
}
X <- cbind(dd$X1, dd$X2, 1); y <- dd$Y
case("ORDER=2", X, y, order = 2, alpha = 0.05)
case("GAP=15 (NMISS 1)", X, y, gap = 15)
case("ORDER=2 GAP=15 NMISS=2", X, y, order = 2, gap = 15, alpha = -0.05)
rho <- 0.5; n <- nrow(X)
tr <- function(v) c(v[1] * sqrt(1 - rho^2), v[-1] - rho * v[-n])
case("RHO=0.5", apply(X, 2, tr), tr(y))
s <- sqrt(dd$X1)  # WEIGHT=X1: rows scaled by the square root of the weight
case("WEIGHT=X1", X * s, y * s)
# WEIGHT=W, W = X1 with observation 4 set to 0: that row leaves the fit and
# the statistic.
keep <- -4
case("WEIGHT=W (obs 4 zero)", (X * s)[keep, ], (y * s)[keep])
