# Reference values of fcast_model_families.vka: FCAST after BOX, 2SLS,
# DLAGS, MLE and HETERO, each on the data set of its own script test.
bc <- function(y, l) if (l == 0) log(y) else (y^l - 1) / l
# BOX at LAMBDA=0.5 (R's trees): the fit back-transformed, (0.5 f + 1)^2;
# with ALL the regressors take the power too.
m <- lm(bc(Volume, 0.5) ~ Girth + Height, data = trees)
print((0.5 * fitted(m)[1:5] + 1)^2, digits = 10)
m <- lm(bc(Volume, 0.5) ~ bc(Girth, 0.5) + bc(Height, 0.5), data = trees)
print((0.5 * fitted(m)[1:5] + 1)^2, digits = 10)
# 2SLS of Klein's consumption equation (AER::ivreg's fitted values are the
# structural x b, computed here by the two stages).
L <- readLines("../systems/klein_model_one.vka")
k <- read.table(text = L[grep("^ *[0-9]", L)][1:21],
                col.names = c("C", "P", "P1", "WP", "WG", "W", "I", "K1", "X", "X1", "G", "T", "TREND"))
Z <- cbind(1, k$G, k$T, k$WG, k$TREND, k$K1, k$P1, k$X1)
X <- cbind(1, k$P, k$P1, k$W)
Xh <- Z %*% solve(crossprod(Z), crossprod(Z, X))
b <- solve(crossprod(Xh, X), crossprod(Xh, k$C))
print(drop(b), digits = 10)
print(drop(X %*% b)[c(1, 2, 21)], digits = 10)
# DLAGS: R's BJsales on lags 0-4 of BJsales.lead on a quadratic; the fit
# of observations 5-10.
y <- as.numeric(BJsales); x <- as.numeric(BJsales.lead); n <- length(y)
Lg <- sapply(0:4, function(l) x[(5 - l):(n - l)])
m <- lm(y[5:n] ~ I(Lg %*% outer(0:4, 0:2, "^")))
print(fitted(m)[1:6], digits = 10)
# MLE EPOISSON (glm's log link, Dobson's counts): the fitted means.
counts <- c(18, 17, 15, 20, 10, 20, 25, 13, 12)
outcome <- gl(3, 1, 9); treatment <- gl(3, 3)
print(fitted(glm(counts ~ outcome + treatment, family = poisson()))[1:3], digits = 10)
# HETERO MULT on R's cars: the mean equation -11.91917466 + 3.52202873 speed.
print(-11.91917466 + 3.52202873 * cars$speed[1:3], digits = 8)
# SYSTEM: the wage equation's three-stage least-squares coefficients of
# klein_model_one.R, x b over the 21 years.
print(1.797218 + 0.4004919 * k$X + 0.1812910 * k$X1 + 0.1496741 * k$TREND, digits = 7)
