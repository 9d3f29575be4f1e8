# Reference values for the distribution tests (binary64 column).
# Run from this folder:  Rscript make_reference.R
# Every value printed with sprintf("%.40g") so that nothing is rounded away.
f <- function(x) sprintf("%.40g", x)
w <- function(file, header, rows) writeLines(c(header, rows), file)

z <- c(-40, -38, -20, -8, -3, -1.5, -0.5, 0, 0.3, 1.96, 5, 8)
w("normal_R.txt", "# z  pnorm(z)", paste(z, f(pnorm(z))))

chi <- rbind(c(0.5,1), c(3.841459,1), c(2,3), c(10,4.5), c(50,10), c(0.01,2), c(300,250),
             c(1500,1000), c(2500,2000), c(150,30), c(1e-4,0.5), c(40,3), c(2.0001e8,2e8),
             c(1.02e5,1e5), c(9.9e5,1e6))
w("chisq_R.txt", "# x df  pchisq(x,df)  pchisq(x,df,lower=FALSE)",
  paste(chi[,1], chi[,2], f(pchisq(chi[,1], chi[,2])), f(pchisq(chi[,1], chi[,2], lower.tail=FALSE))))

be <- rbind(c(0.3,2,3), c(0.5,0.5,0.5), c(0.01,1.5,20), c(0.9,30,2), c(0.45,100,120),
            c(0.999,0.7,4), c(1e-5,0.3,2), c(0.6,400,250), c(0.51,1000,1000), c(0.985,5000,100),
            c(0.02,20000,1e6))
w("beta_R.txt", "# x p q  pbeta(x,p,q)  pbeta(x,p,q,lower=FALSE)",
  paste(be[,1], be[,2], be[,3], f(pbeta(be[,1], be[,2], be[,3])), f(pbeta(be[,1], be[,2], be[,3], lower.tail=FALSE))))

fd <- rbind(c(1,1,1), c(3.5,2,10), c(0.2,5,7), c(4052,1,1), c(250,3,20), c(1.1,100,100),
            c(2.5,4.5,9.5), c(1e-3,6,6), c(1.5,3,10000), c(1.02,5000,8000), c(2.2,120,40))
w("fdist_R.txt", "# f df1 df2  pf(f,df1,df2,lower=FALSE)",
  paste(fd[,1], fd[,2], fd[,3], f(pf(fd[,1], fd[,2], fd[,3], lower.tail=FALSE))))

ci <- rbind(c(0.05,1), c(0.95,1), c(0.5,7), c(0.01,0.2), c(1e-6,3), c(0.3,150), c(0.999,12),
            c(0.05,0.5), c(0.9,0.05), c(5e-9, 400), c(0.05, 5e4))
w("chiinv_R.txt", "# alpha df  qchisq(alpha,df,lower=FALSE)",
  paste(ci[,1], ci[,2], f(qchisq(ci[,1], ci[,2], lower.tail=FALSE))))

bi <- rbind(c(0.05,2,3), c(0.5,0.5,0.5), c(0.9,1.5,20), c(0.01,30,2), c(0.3,100,120),
            c(1e-6,0.7,4), c(0.999,5,0.3), c(0.2,1,1), c(0.01,2000,3000), c(0.7,150,3))
w("betinv_R.txt", "# alpha p q  qbeta(alpha,p,q,lower=FALSE)",
  paste(bi[,1], bi[,2], bi[,3], f(qbeta(bi[,1], bi[,2], bi[,3], lower.tail=FALSE))))

fi <- rbind(c(0.05,1,1), c(0.01,2,10), c(0.5,5,7), c(0.95,3,20), c(0.001,10,4), c(0.1,40.5,60),
            c(0.05,3,10000), c(0.01,400,900))
w("finv_R.txt", "# alpha df1 df2  qf(alpha,df1,df2,lower=FALSE)",
  paste(fi[,1], fi[,2], fi[,3], f(qf(fi[,1], fi[,2], fi[,3], lower.tail=FALSE))))

nt <- rbind(c(1.5,10,1), c(-0.7,5,0.5), c(3,20,2.5), c(0,8,1.2), c(2,4.5,0), c(-2,15,-1), c(6,30,4))
w("nct_R.txt", "# t df delta  pt(t,df,ncp=delta)",
  paste(nt[,1], nt[,2], nt[,3], f(pt(nt[,1], nt[,2], ncp=nt[,3]))))

nf <- rbind(c(2,3,12,1.5), c(1,5,20,0), c(4,2,8,5), c(0.8,10,30,0.25), c(3,4,40,10))
w("ncf_R.txt", "# f df1 df2 lambda  pf(f,df1,df2,ncp=2*lambda)",
  paste(nf[,1], nf[,2], nf[,3], nf[,4], f(pf(nf[,1], nf[,2], nf[,3], ncp=2*nf[,4]))))

po <- rbind(c(0,0.5), c(3,2.5), c(10,4), c(200,180), c(171,171), c(1000,1000), c(900,1000), c(5,30),
            c(100500,1e5))
w("poisson_R.txt", "# k lambda  ppois(k,lambda)  dpois(k,lambda)",
  paste(po[,1], po[,2], f(ppois(po[,1], po[,2])), f(dpois(po[,1], po[,2]))))

# Bivariate normal by integrating phi(t) Phi((y - rho t)/sqrt(1 - rho^2)) over t < x.
bv <- rbind(c(0.5,-0.3,0.4), c(-1,-1,0.8), c(1.2,0.7,-0.6), c(-2,1,0.3), c(0,0,0.95), c(2,2,-0.2))
bvn <- function(x, y, r) integrate(function(t) dnorm(t) * pnorm((y - r*t)/sqrt(1 - r^2)),
                                   -Inf, x, rel.tol=1e-13)$value
w("bivnor_R.txt", "# x y rho  P(X<=x,Y<=y) by integrate(rel.tol=1e-13)",
  paste(bv[,1], bv[,2], bv[,3], f(mapply(bvn, bv[,1], bv[,2], bv[,3]))))

p <- c(0.45,0.4,0.35,0.3,0.25,0.2,0.15,0.1,0.05,0.025,0.02,0.01,0.005,0.0025,0.001,0.0005)
rows <- sapply(1:30, function(d) paste(d, paste(f(qt(1 - p, d)), collapse=" ")))
w("t_quantiles_R.txt", "# df  qt(1-p,df) for p = 0.45 0.40 0.35 0.30 0.25 0.20 0.15 0.10 0.05 0.025 0.02 0.01 0.005 0.0025 0.001 0.0005", rows)

pg <- c(0.0001, 0.003, 0.011, 0.02, 0.029, 0.031, 0.07, 0.129, 0.151, 0.2, 0.333, 0.42, 0.49, 0.5,
        0.62, 0.87, 0.97, 0.995)
w("norinv_R.txt", "# p  qnorm(p,lower=FALSE)", paste(pg, f(qnorm(pg, lower.tail=FALSE))))

# Ratio of forms sum(l z^2)/sum(z^2) with weights 1 (a of them) and 0 (b of them) is
# Beta(a/2, b/2): P(R <= x) = pbeta(x, a/2, b/2).
w("imhof_beta_R.txt", "# x a b  pbeta(x,a/2,b/2)",
  paste(c(0.3,0.5,0.8), c(2,3,4), c(3,5,2), f(pbeta(c(0.3,0.5,0.8), c(2,3,4)/2, c(3,5,2)/2))))

gx <- c(0.5, 1, 2, 3.7, 10, 100.5, 0.001, 1e-10, 25.25, 1000)
w("gamln_R.txt", "# x  lgamma(x)", paste(gx, f(lgamma(gx))))
