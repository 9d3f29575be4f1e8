# The regression the exact Durbin-Watson step fits after a first-order
# transformation with rho: lm without intercept on the transformed columns
# (the constant's column becomes sqrt(1 - rho^2), 1 - rho, 1 - rho, ...),
# Y on X1 X2 and the constant of diag30.txt; the weighted case transforms
# the rows already scaled by the square root of the weight (normalised to
# mean 1, as OLSQ does).
# Run once in this folder: Rscript exact_dw_rho_fit.R
dd <- read.table("diag30.txt", col.names = c("Y", "X1", "X2"))
n <- nrow(dd)
tr <- function(v, rho) c(v[1] * sqrt(1 - rho^2), v[-1] - rho * v[-n])
fit_case <- function(label, X, y, rho) {
  Xs <- apply(X, 2, tr, rho = rho); ys <- tr(y, rho)
  f <- lm(ys ~ Xs - 1); s <- summary(f)
  cat(sprintf("%s:\n", label))
  cat(sprintf("  coef %s\n", paste(sprintf("%.8g", coef(f)), collapse = " ")))
  cat(sprintf("  se   %s\n", paste(sprintf("%.8g", s$coefficients[, 2]), collapse = " ")))
  cat(sprintf("  sse %.8g sigma2 %.8g\n", sum(resid(f)^2), s$sigma^2))
  cat(sprintf("  y*[1] %.8g y*[2] %.8g resid[1] %.8g resid[2] %.8g resid[30] %.8g fitted[2] %.8g\n",
              ys[1], ys[2], resid(f)[1], resid(f)[2], resid(f)[n], fitted(f)[2]))
}
X <- cbind(dd$X1, dd$X2, 1)
fit_case("RHO=0.5", X, dd$Y, 0.5)
s <- sqrt(dd$X1 / mean(dd$X1))  # OLSQ normalises the weights to mean 1
fit_case("RHO=-0.3 WEIGHT=X1", X * s, dd$Y * s, -0.3)
# WEIGHT=W, W = X1 with observation 4 set to 0: that row leaves the
# transformation and the fit (its residual is 0); the other rows are
# transformed in sequence, row 5 against row 3. Without SKIPMISS the zero
# weight still counts as an observation: the weights are normalised over 30
# rows and OLSQ's degrees of freedom are 27 (lm's standard errors use 26).
w <- dd$X1; w[4] <- 0
s <- sqrt(w / (sum(w) / 30))
keep <- w != 0
n <- sum(keep)
fit_case("RHO=0.5 WEIGHT=W (obs 4 zero)", (X * s)[keep, ], (dd$Y * s)[keep], 0.5)
