"""CSV text read into the tables form of the IR (extract_csv_tables_ir_json)."""
import csv
import io
import json

import pytest

from conftest import corpus_files


def read(qv, data, *args, **kwargs):
    return json.loads(qv.extract_csv_tables_ir_json(data, *args, **kwargs))


def texts(document):
    [sheet] = document["sheets"]
    [table] = sheet["tables"]
    return [[cell["content"][0]["inlines"][0]["Text"] for cell in row] for row in table["rows"]]


def table_of(document):
    return document["sheets"][0]["tables"][0]


@pytest.mark.parametrize(
    "data,rows",
    [
        (b"", [[""]]),
        (b"a,b,c\nd", [["a", "b", "c"], ["d", "", ""]]),
        (b'"x,y","line\nbreak","say ""hi"""\n', [["x,y", "line\nbreak", 'say "hi"']]),
        (b"a\r\n\r\n\n\rb\rc\r\n", [["a"], ["b"], ["c"]]),
        (b"\xef\xbb\xbfa,b\n", [["a", "b"]]),
        (b'"ab"cd,e\n', [["abcd", "e"]]),  # text after a closing quote continues the field
        (b'a"b,c\n', [['a"b', "c"]]),  # a quote inside an unquoted field is a character
        (b'"open,end', [["open,end"]]),  # an unclosed quote runs to the end
        (b"a,\n,b\n", [["a", ""], ["", "b"]]),
        (b" a , b \n", [[" a ", " b "]]),  # nothing is trimmed
        ("é,ü\n".encode(), [["é", "ü"]]),
    ],
)
def test_records_become_rows(qv, data, rows):
    assert texts(read(qv, data)) == rows


def test_shape_of_the_document(qv):
    document = read(qv, b"a,b,c\nd\n")
    assert document["kind"] == "Xlsx" and document["properties"] is None
    assert document["slides"] == [] and document["sections"] == [] and "pdf" not in document
    [sheet] = document["sheets"]
    assert sheet["name"] == "Sheet1" and sheet["hyperlinks"] == []
    table = table_of(document)
    assert table["caption"] == "Table 1 (rows 1\u20132, cols A\u2013C)"
    assert table["headers"] == ["Col1", "Col2", "Col3"] and table["synthetic_headers"] is True


def test_empty_input_is_one_empty_cell(qv):
    table = table_of(read(qv, b"\n\r\n"))
    assert table["caption"] == "Table 1 (rows 1\u20131, cols A\u2013A)"
    assert table["headers"] == ["Col1"]


def test_formulas_from_fields_starting_with_equals(qv):
    data = b"x,y\n\nq,r,=SUM(A1:A3)\n=  A1 + 1  ,=,=   , =A1\n"
    document = read(qv, data)
    assert document["sheets"][0]["formulas"] == [
        {"cell_ref": "C2", "formula": "SUM(A1:A3)"},  # the blank line does not count
        {"cell_ref": "A3", "formula": "A1 + 1"},
    ]
    assert texts(document)[1][2] == "=SUM(A1:A3)"
    assert texts(document)[2][:2] == ["=  A1 + 1  ", "="]


def test_wide_tables_name_columns_past_z(qv):
    table = table_of(read(qv, b",".join([b"v"] * 28)))
    assert table["caption"].endswith("cols A\u2013AB)")
    assert table["headers"][-1] == "Col28"


@pytest.mark.parametrize("delimiter,data", [(";", b"1;2,3"), ("\t", b"1\t2,3"), ("|", b"1|2,3")])
def test_delimiter_and_properties(qv, delimiter, data):
    document = read(qv, data, delimiter, True)
    assert texts(document) == [["1", "2,3"]]
    assert document["properties"] == {
        "core": {},
        "app": {},
        "custom": {"source_format": "csv", "delimiter": delimiter},
    }


def test_argument_errors(qv):
    with pytest.raises(ValueError, match="^delimiter must be a single-byte character$"):
        qv.extract_csv_tables_ir_json(b"a", "\u00e9")
    with pytest.raises(TypeError):
        qv.extract_csv_tables_ir_json(bytearray(b"a"))
    with pytest.raises(TypeError):
        qv.extract_csv_tables_ir_json(b"a", ",", 1)


@pytest.mark.parametrize(
    "data,message",
    [
        (b"a,\xffb\n", "record 0 (line 1, field: 1, byte: 0): invalid utf-8: "
                       "invalid UTF-8 in field 1 near byte index 0"),
        (b"x\ny,\"ab\xc3\"\n", "record 1 (line 2, field: 1, byte: 2): invalid utf-8: "
                               "invalid UTF-8 in field 1 near byte index 2"),
        # The position of a record is where reading it began: after the "\r"
        # of the previous CRLF and before blank lines.
        (b"x\r\nb\r\n\r\na,\xedb\n", "record 2 (line 2, field: 1, byte: 5): invalid utf-8: "
                                     "invalid UTF-8 in field 1 near byte index 0"),
    ],
)
def test_invalid_utf8_names_record_field_and_position(qv, data, message):
    with pytest.raises(ValueError) as raised:
        qv.extract_csv_tables_ir_json(data)
    assert str(raised.value) == "CSV parse error: CSV parse error: " + message


def test_within_the_cell_budget(qv):
    table = table_of(read(qv, b"a,b\n" * 1000))
    assert len(table["rows"]) == 1000


@pytest.mark.parametrize("path", corpus_files("csv"), ids=lambda p: p.name)
def test_corpus_matches_python_csv(qv, path):
    data = path.read_bytes()
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError:
        with pytest.raises(ValueError, match="^CSV parse error: CSV parse error: record 0"):
            qv.extract_csv_tables_ir_json(data)
        return
    delimiter = ";" if b";" in data and b"," not in data.split(b"\n")[0] else ","
    expected = [row for row in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter) if row]
    width = max(len(row) for row in expected)
    expected = [row + [""] * (width - len(row)) for row in expected]
    assert texts(read(qv, data, delimiter)) == expected


def test_ir_json_reads_csv_as_one_table(qv):
    # The IR-JSON path reads CSV like the tables form with its defaults.
    data = b"a,b\n=1+1\n"
    assert qv.extract_ir_json(data, "csv") == qv.extract_csv_tables_ir_json(data)
    with pytest.raises(ValueError, match="^CSV parse error: "):
        qv.extract_ir_json(b"\xff", ".CSV")


def test_control_characters_never_reach_the_markdown(qv):
    # A vertical tab, form feed or carriage return stands for white space and
    # becomes a space; every other C0 control goes; tab and line feed stay.
    # The IR keeps every cell as read.
    data = 'a\x0bb,c\x0cd,e\x01f\x1b[31m,g\th\r\n"x\r\ny",z\x00,"p\rq"\n'.encode()
    cells = [[cell["content"][0]["inlines"][0]["Text"] for cell in row]
             for row in json.loads(qv.extract_csv_tables_ir_json(data))["sheets"][0]["tables"][0]["rows"]]
    assert cells == [["a\x0bb", "c\x0cd", "e\x01f\x1b[31m", "g\th"], ["x\r\ny", "z\x00", "p\rq", ""]]
    for settings in ({}, {"markdown_style": "human"}, {"use_first_row_as_header": False}):
        markdown = qv.markdown_from_bytes(data, format="csv", **settings)
        assert not [c for c in markdown if ord(c) < 0x20 and c not in "\t\n"], settings
    assert "| a b | c d | ef[31m | g\th |" in qv.markdown_from_bytes(data, format="csv")
    assert "| x<br>y | z | p<br>q |  |" in qv.markdown_from_bytes(data, format="csv")
