PARTNO FIVE AXIS DEMO
$$ A bull-nose cutter, D 10 and r 2, finishing a floor and a slanted wall,
$$ its axis leaning away from the wall and swinging back upright.
UNITS/MM
MULTAX
CUTTER/10, 2, 0, 0, 0, 0, 30
LOADTL/1
SPINDL/8000, CLW
COOLNT/ON
FROM/0, 0, 40, 0, 0, 1
RAPID
GOTO/0, 0, 3
FEDRAT/400, MMPM
GOTO/0, 0, 0
GOTO/40, 0, 0
$$ up the slanted wall, the axis leaning 20 degrees across the feed
GOTO/50, 6, 3, 0, -0.3420201, 0.9396926
GOTO/50, 26, 8, $
      0, -0.3420201, 0.9396926
$$ back along the top, the axis swinging through upright to lean the other way
GOTO/40, 32, 5, 0.1736482, 0, 0.9848078
GOTO/10, 32, 2, 0, 0, 1
RAPID
GOTO/10, 32, 40
COOLNT/OFF
FINI
