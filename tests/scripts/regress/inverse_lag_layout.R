y <- c(12.1,13.4,12.9,14.8,15.2,14.1,16.3,17.0,16.2,18.4,19.1,18.3,20.6,21.2,20.1,22.9,23.4,22.8,24.9,25.7)
x <- c(3.1,2.7,4.2,3.9,5.0,4.4,5.8,5.1,6.3,6.0,7.2,6.5,7.9,7.1,8.4,8.0,9.3,8.6,9.9,9.5)
z <- c(1.0,0.4,1.7,0.9,0.2,1.5,0.8,1.9,0.3,1.1,0.6,1.8,0.5,1.3,0.7,1.6,0.1,1.2,1.4,0.9)
# lags 0..2 drop observations 1,2; inverse lags drop 8 more rows: obs 11..20
xc <- x[3:20]
zd <- function(d) sapply(9:18, function(t) sum(xc[t:1] / (1:t)^(d+2)))
z0 <- zd(0); z1 <- zd(1)
f <- lm(y[11:20] ~ z0 + z1 + z[11:20])
b <- coef(f); V <- vcov(f)
# rows: X lags 0,1,2, Z, constant; columns: intercept, z0, z1, Z
T <- rbind(c(0,1,1,0), c(0,1/4,1/8,0), c(0,1/9,1/27,0), c(0,0,0,1), c(1,0,0,0))
beta <- T %*% b; vb <- T %*% V %*% t(T)
print(formatC(beta, digits=12, format="g")); print(formatC(sqrt(diag(vb)), digits=12, format="g"))
print(formatC(sum(resid(f)^2), digits=12, format="g")); print(summary(f)$r.squared)
# degree 1: no inverse-lag column; Y on Z over observations 10..20
print(coef(lm(y[10:20] ~ z[10:20])), digits=12)
print(sqrt(diag(vcov(lm(y[10:20] ~ z[10:20])))), digits=12)
