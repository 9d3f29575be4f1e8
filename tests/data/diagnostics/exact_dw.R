# Exact Durbin-Watson distribution for Y on X1 X2 and a constant of
# diag30.txt: eigenvalues of M A (M the residual maker, A the first-difference
# matrix) and Imhof's formula integrated with integrate().
dd <- read.table("diag30.txt", col.names = c("Y", "X1", "X2"))
X <- cbind(dd$X1, dd$X2, 1); y <- dd$Y; n <- nrow(X); k <- ncol(X)
M <- diag(n) - X %*% solve(crossprod(X), t(X)); D <- diff(diag(n)); A <- crossprod(D)
lam <- sort(Re(eigen(M %*% A %*% M, symmetric = TRUE)$values), decreasing = TRUE)[1:(n - k)]
e <- drop(M %*% y); dw <- sum(diff(e)^2) / sum(e^2)
imhof <- function(d) {  # P(sum lam z^2 / sum z^2 <= d)
  l <- lam - d
  f <- function(u) sapply(u, function(u) { th <- 0.5 * sum(atan(l * u)); rh <- prod((1 + l^2 * u^2)^0.25)
    if (u == 0) 0.5 * sum(l) else sin(th) / (u * rh) })
  0.5 - integrate(f, 0, Inf, subdivisions = 10000, rel.tol = 1e-10)$value / pi
}
cat(sprintf("dw %.10f  P(DW<=dw) %.8f  P(DW>=dw) %.8f\n", dw, imhof(dw), 1 - imhof(dw)))
cat(sprintf("lambda[1] %.8f lambda[%d] %.8f\n", lam[1], n - k, lam[n - k]))
crit <- uniroot(function(d) imhof(d) - 0.05, c(0.5, 2.5), tol = 1e-10)$root
cat(sprintf("critical value at 0.05: %.6f\n", crit))
cat(sprintf("P(DW<=1.2) %.8f\n", imhof(1.2)))
