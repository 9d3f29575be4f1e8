# Reference values of dlags_dump_listings.vka.
# DLAGS Y X / LAG=2 ORDER=1: lag coefficients b_l = a0 + a1*l, l = 0..2,
# with an intercept; effective sample rows 3..12.
x <- c(2.1, 3.4, 2.8, 4.0, 5.2, 4.7, 6.1, 5.9, 7.3, 6.8, 8.2, 7.9)
y <- c(10.2, 12.9, 13.1, 15.8, 18.9, 19.4, 22.8, 23.1, 26.7, 26.0, 30.1, 30.2)
t <- 3:12
z0 <- x[t] + x[t-1] + x[t-2]; z1 <- x[t-1] + 2*x[t-2]
m <- lm(y[t] ~ z0 + z1)
X <- model.matrix(m); XtXi <- solve(crossprod(X))
G <- rbind(c(0,1,0), c(0,1,1), c(0,1,2), c(1,0,0))   # lag 0, 1, 2, intercept
b <- G %*% coef(m); V <- G %*% XtXi %*% t(G)
print(drop(b), digits = 10); print(diag(V), digits = 10); print(sqrt(diag(V)), digits = 10)
s2 <- sum(resid(m)^2) / (10 - 3); cat("SSE", format(sum(resid(m)^2), digits=10), "RVAR", format(s2, digits=10),
  "SY2", format(sum((y[t]-mean(y[t]))^2), digits=10), "\n")
print(sqrt(diag(V) * s2), digits = 7)
