# Reference values of distrib_catalogue_against_r.vka: one (PDF, CDF) pair
# per distribution type, from R's d*/p* functions or, where R has no
# function of its own, from the textbook density written out in R.
# Run: Rscript distrib_catalogue_against_r.R   (needs r-cran-mvtnorm)
options(digits = 12)
x <- 0.7
imhof_cdf <- function(d, shift = 0) {
  # P(sum d_i z_i^2 - shift <= 0) by Imhof's inversion formula.
  f <- function(u) sapply(u, function(v) {
    th <- 0.5 * sum(atan(d * v)) - 0.5 * shift * v
    rho <- prod((1 + d^2 * v^2)^0.25)
    sin(th) / (v * rho)
  })
  # The integrand oscillates: summed over unit intervals up to 2000, where
  # the rest is below 1e-9.
  s <- sum(sapply(0:1999, function(k) integrate(f, k, k + 1, rel.tol = 1e-12)$value))
  0.5 - s / pi
}
z <- (x - 1) / 2
he <- function(z) c(z^2 - 1, z^3 - 3 * z, z^4 - 6 * z^2 + 3, z^5 - 10 * z^3 + 15 * z,
                    z^6 - 15 * z^4 + 45 * z^2 - 15)
edge <- function(z, g1, g2) {
  h <- he(z); a <- g1^2 / 72; phi <- dnorm(z) / 2
  c(phi * (1 + g1 * h[2] / 6 + g2 * h[3] / 24 + a * h[5]),
    pnorm(z) - phi * (g1 * h[1] / 6 + g2 * h[2] / 24 + a * h[4]))
}
ig2 <- function(x, nu, s) {
  A <- (2 / gamma(nu / 2)) * (s^2 * nu / 2)^(nu / 2)
  c(A * exp(-nu * s^2 / (2 * x^2)) / x^(nu + 1), pchisq(nu * s^2 / x^2, nu, lower.tail = FALSE))
}
gg <- function(x, p, q, c) {
  c(exp(log(c) + (c * q - 1) * log(x) - c * q * log(p) - lgamma(q) - (x / p)^c),
    pgamma((x / p)^c, q))
}
ref <- rbind(
  NORMAL    = c(dnorm(x, 1, 2), pnorm(x, 1, 2)),
  EDGE      = edge(z, 0.5, 1),
  T         = c(dt(x, 7), pt(x, 7)),
  F         = c(df(x, 3, 12), pf(x, 3, 12)),
  CHI       = c(dchisq(x, 4), pchisq(x, 4)),
  GAMMA     = c(dgamma(x, shape = 3, scale = 2), pgamma(x, shape = 3, scale = 2)),
  WEIBULL   = c(dweibull(x, shape = 1.5, scale = 2), pweibull(x, shape = 1.5, scale = 2)),
  GG        = gg(x, 2, 3, 1.5),
  BETA      = c(dbeta(x, 2, 3), pbeta(x, 2, 3)),
  IG2       = ig2(x, 5, 1),
  EXTREME   = c(exp(-x) * exp(-exp(-x)), exp(-exp(-x))),
  LOGISTIC  = c(dlogis(x), plogis(x)),
  LOGNORMAL = c(dlnorm(x), plnorm(x)),
  PARETO    = c(2 * 1.7^-3, 1 - 1.7^-2),
  POWER     = c(3 * x^2, x^3),
  EXPONENT  = c(dexp(x, 1 / 2), pexp(x, 1 / 2)),
  BURRII    = c(3 * exp(-x) / (1 + exp(-x))^4, (1 + exp(-x))^-3),
  BURRIII   = c(3 * 3 * x^-4 * (1 + x^-3)^-4, (1 + x^-3)^-3),
  BURRXII   = c(3 * 2 * x / (1 + x^2)^4, 1 - (1 + x^2)^-3),
  BINOMIAL  = c(dbinom(4, 10, 0.3), pbinom(4, 10, 0.3)),
  GEOMETRI  = c(dgeom(4, 0.3), pgeom(4, 0.3)),
  PASCAL    = c(dnbinom(4, 3, 0.4), pnbinom(4, 3, 0.4)),
  NEGBIN    = c(dnbinom(4, 2.5, 0.4), pnbinom(4, 2.5, 0.4)),
  HYPERGEO  = c(dhyper(2, 7, 13, 5), phyper(2, 7, 13, 5)),
  POISSON   = c(dpois(4, 2.5), ppois(4, 2.5)),
  IMHOF     = c(0, imhof_cdf(c(1, 2, 3, 4) - 2.2)),
  DAVIES    = c(0, imhof_cdf(c(1, 0.5, 0.25), 2)),
  BINORMAL  = c(exp(-(0.3^2 - 2 * 0.5 * 0.3 * -0.2 + 0.2^2) / (2 * 0.75)) / (2 * pi * sqrt(0.75)),
                mvtnorm::pmvnorm(upper = c(0.3, -0.2), corr = matrix(c(1, 0.5, 0.5, 1), 2),
                                 algorithm = mvtnorm::TVPACK())[1])
)
colnames(ref) <- c("PDF", "CDF")
print(ref)
