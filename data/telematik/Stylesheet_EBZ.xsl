<?xml version="1.0" encoding="UTF-8"?>
<!-- Preview of an EBZ document: the header attributes and every element as
     an indented table. Installed by moxfremd under each stylesheet name the
     preview looks for, in place of the published stylesheets; it reads names
     without their namespaces, so it serves every version and kind. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/*">
    <html>
      <head>
        <title>EBZ <xsl:value-of select="@nachrichtentyp"/> <xsl:value-of select="@logische_version"/></title>
        <style>body{font-family:sans-serif} td{padding:2px 8px;vertical-align:top} .k{color:#555}</style>
      </head>
      <body>
        <h1>EBZ-Dokument <xsl:value-of select="@nachrichtentyp"/></h1>
        <table>
          <xsl:for-each select="@*">
            <tr><td class="k"><xsl:value-of select="local-name()"/></td><td><xsl:value-of select="."/></td></tr>
          </xsl:for-each>
        </table>
        <xsl:apply-templates select="*"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="*[*]">
    <h2><xsl:value-of select="local-name()"/></h2>
    <table>
      <xsl:for-each select="*[not(*)]">
        <tr><td class="k"><xsl:value-of select="local-name()"/></td><td><xsl:value-of select="."/></td></tr>
      </xsl:for-each>
    </table>
    <xsl:apply-templates select="*[*]"/>
  </xsl:template>
</xsl:stylesheet>
