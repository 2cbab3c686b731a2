#!/usr/bin/python3
# Writes the small DXF fixtures of the DXF import tests with ezdxf (Debian's
# python3-ezdxf), as CAD tools write them: run it in this folder.
import math
import ezdxf

# MTEXT of more than 250 characters (group 3 chunks before group 1), with
# paragraph breaks and a formatting group.
doc = ezdxf.new("R2000")
msp = doc.modelspace()
long_text = " ".join("word%03d" % i for i in range(60))  # 479 characters
msp.add_mtext(long_text, dxfattribs={"insert": (0, 0), "char_height": 2.5})
msp.add_mtext("Line one\\PLine two", dxfattribs={"insert": (0, 10)})
msp.add_mtext("Hafenbecken\\PSurvey area", dxfattribs={"insert": (0, 20)})
msp.add_mtext("{\\fArial|b1;Kal\u0131n} yaz\u0131", dxfattribs={"insert": (0, 30)})
doc.saveas("mtext-r2000.dxf")

# A Turkish drawing of R2000 in the code page Windows-1254.
doc = ezdxf.new("R2000")
doc.header["$DWGCODEPAGE"] = "ANSI_1254"
msp = doc.modelspace()
msp.add_text("\u00c7e\u015fme \u0131\u011f\u00fc\u00f6\u0130\u015e\u011e", dxfattribs={"insert": (5, 5), "height": 2})
doc.saveas("cp1254-r2000.dxf", encoding="cp1254")
# ezdxf 0.18 keeps "ANSI_1252" in the header whatever the encoding: name the
# code page the texts were written in.
with open("cp1254-r2000.dxf", "rb") as f:
    data = f.read().replace(b"$DWGCODEPAGE\n  3\nANSI_1252", b"$DWGCODEPAGE\n  3\nANSI_1254")
with open("cp1254-r2000.dxf", "wb") as f:
    f.write(data)

# A quay whose corner is an arc of radius 20 (bulge tan(90 deg / 4)), as an
# LWPOLYLINE of R2000 and as a 2D POLYLINE of R12.
corner = math.tan(math.radians(90) / 4)
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0, 0), (100, 0, corner), (120, 20, 0), (120, 100, 0)], format="xyb")
doc.saveas("bulge-r2000.dxf")
doc = ezdxf.new("R12")
msp = doc.modelspace()
pl = msp.add_polyline2d([(0, 0), (100, 0), (120, 20), (120, 100)])
pl.vertices[1].dxf.bulge = corner
doc.saveas("bulge-r12.dxf")

# A depth contour through points (fit points only), and a curve of control
# points with its knots.
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_spline(fit_points=[(0, 0), (10, 5), (20, 0), (30, 5)])
msp.add_open_spline([(0, 0), (10, 20), (20, 0)], degree=2)
doc.saveas("splines-r2000.dxf")

# A buoy block (circle, text, line) placed with scale, rotation and mirroring.
doc = ezdxf.new("R2000")
buoy = doc.blocks.new(name="BUOY", base_point=(0, 0))
buoy.add_circle((0, 0), 1, dxfattribs={"color": 1})
buoy.add_text("B1", dxfattribs={"insert": (1.5, 0), "height": 1})
buoy.add_line((0, 0), (0, 3))
buoy.add_point((0, 3))
buoy.add_lwpolyline([(-1, -1), (1, -1), (1, -2)])
msp = doc.modelspace()
msp.add_blockref("BUOY", (100, 200), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90})
msp.add_blockref("BUOY", (300, 200), dxfattribs={"xscale": -1, "yscale": 1})
doc.saveas("buoy-r2000.dxf")

# A half ellipse mirrored by its extrusion, and the same one not mirrored.
doc = ezdxf.new("R2000")
msp = doc.modelspace()
msp.add_ellipse((50, 50), major_axis=(10, 0, 0), ratio=0.5, start_param=0, end_param=math.pi,
                dxfattribs={"extrusion": (0, 0, -1)})
msp.add_ellipse((50, 80), major_axis=(10, 0, 0), ratio=0.5, start_param=0, end_param=math.pi)
doc.saveas("ellipse-mirrored-r2000.dxf")

# GDAL's picture of the ellipses, for the tests to compare with:
#   ogr2ogr -f CSV /vsistdout/ ellipse-mirrored-r2000.dxf -lco GEOMETRY=AS_WKT |
#     tail -n +2 | sed 's/^"\([^"]*\)".*/\1/' > ellipse-mirrored-r2000.gdal.wkt
