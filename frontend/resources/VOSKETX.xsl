<?xml version="1.0" encoding="UTF-8"?>
<!-- The formatted output: each piece of engine output (an OUTPUT document) becomes HTML. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" omit-xml-declaration="yes" indent="no"/>

  <xsl:template match="/OUTPUT">
    <div class="piece"><xsl:apply-templates select="*"/></div>
  </xsl:template>

  <!-- Single lines. -->
  <xsl:template match="COMMAND"><div class="command"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="COMMENT"><div class="comment"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="WARNING"><div class="warning"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="ERROR"><div class="error"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="NOTE"><div class="note"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="WELCOME"><h2 class="welcome"><xsl:value-of select="."/></h2></xsl:template>
  <xsl:template match="BLANKLINE"><div class="blank">&#160;</div></xsl:template>
  <xsl:template match="H1"><h3 class="h1"><xsl:value-of select="."/></h3></xsl:template>
  <xsl:template match="H2"><h3 class="h2"><xsl:value-of select="."/></h3></xsl:template>
  <xsl:template match="SYSINFO"><div class="sysinfo"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="DIR"><div class="dir"><xsl:value-of select="."/></div></xsl:template>
  <xsl:template match="RAW|L1|L2|L3"><pre class="{name()}"><xsl:value-of select="."/></pre></xsl:template>
  <xsl:template match="PLAIN"><pre class="plain"><xsl:for-each select="TEXT/LINE"><xsl:value-of select="."/><xsl:text>&#10;</xsl:text></xsl:for-each></pre></xsl:template>

  <!-- Tables: one HTML table a block; titles and comments span the table. -->
  <xsl:template match="OLSREGRESS|ANOVA|TWO_ANOVA|STATISTICS|TWOSAMPLES|INFLUENCE|BASIC|TESTS|CORREL|VARCOV|DFBETAS|DISTRIB|GF|RUNS|PRINT|READ">
    <table class="{name()}" border="1" cellspacing="0" cellpadding="2"><xsl:apply-templates select="*"/></table>
  </xsl:template>
  <xsl:template match="HAN|STATCOM|HCORREL|HVC|HDISTRIB|TRDISTRIB|HGF|HRUN|PRINTCOM|READCOM">
    <tr class="caption"><td colspan="12"><b><xsl:value-of select="."/></b></td></tr>
  </xsl:template>
  <xsl:template match="HEADING|HEAD|TITLE|DFHEAD|PRINTHEAD|READHEAD">
    <tr class="head"><xsl:for-each select="*">
      <xsl:choose>
        <xsl:when test="self::STATCOM"><th class="statcom"><xsl:value-of select="."/></th></xsl:when>
        <xsl:otherwise><th><xsl:value-of select="."/></th></xsl:otherwise>
      </xsl:choose>
    </xsl:for-each></tr>
  </xsl:template>
  <xsl:template match="ROW">
    <tr><xsl:for-each select="*"><td align="right"><xsl:value-of select="."/></td></xsl:for-each></tr>
  </xsl:template>
  <xsl:template match="TEST">
    <tr>
      <td><xsl:value-of select="T|C"/></td>
      <td align="right"><xsl:value-of select="V"/></td>
    </tr>
  </xsl:template>

  <!-- Anything else shows its text. -->
  <xsl:template match="*"><div><xsl:value-of select="."/></div></xsl:template>
</xsl:stylesheet>
